// config.ini: the settings record's persisted fields through one schema table.
#pragma once

struct LauncherSettings;
struct TrelkLauncherCConfig;

// Fills the record from the host's settings file; only fields of accepted lines change.
void launcher_settings_load(LauncherSettings* settings, const TrelkLauncherCConfig* host);
// Writes every applicable field that differs from the baseline.
void launcher_settings_save(const LauncherSettings* settings, const LauncherSettings* baseline,
                            const TrelkLauncherCConfig* host);
// The host's console keeps its settings in config.ini.
bool launcher_settings_supported(const TrelkLauncherCConfig* host);
