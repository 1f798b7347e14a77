// What the mods page does to the provider without drawing anything: the failure note, the BIOS
// re-check after a change, the sibling lookup, "Disable all" and the commit before a launch.
#pragma once

#include "launcher/api/mod_provider.hpp"

struct LauncherModel;

// The provider's last error, or "The mod operation failed.", as the model's mod status text.
void mod_note_error(LauncherModel* m);
// Re-checks the BIOS when the host uses one and can check it.
void mod_bios_recheck(LauncherModel* m);
// The first feature of `feature`'s package whose id is `id`, in provider order.
bool diagnostic_sibling(const TrelkLauncherCModProvider* provider, const TrelkLauncherCModFeature& feature,
                        const char* id, TrelkLauncherCModFeature* out);
// Switches off every enabled feature that the page lists, all or nothing.
void mod_disable_all(LauncherModel* m);
// Stores a package option's new value; a read-only option is never stored.
bool mod_package_option_store(LauncherModel* m, const char* package_id, const TrelkLauncherCModOption& option,
                              const char* value);
