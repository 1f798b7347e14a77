// The one preparation job of the process: its record, shared between the user-interface thread that
// starts and collects it and the detached worker that runs the host's long callback.
#pragma once

#include "launcher/api/host_config.hpp"
#include "launcher/model/model_record.hpp"

enum LauncherPrepJobKind : s32 {
  kJobPrepareMedia = 0,
  kJobRebuild = 1,
  kJobToolchain = 2,
  kJobPgoOptimize = 3,
  kJobFmvTiming = 4,
  kJobBiosPrepare = 5,
  kJobModImport = 6,
  kJobDlcImport = 7,
};

struct LauncherDlcEntry {
  char path[512];
  char message[512];  // set before the job: the entry is not imported
  s32 ok;
};

struct LauncherPrepJob {
  LauncherModel* model;  // owner; null when the record is free (under the lock)
  char source[512];
  char result[512];
  char error[640];
  char progress_text[256];  // under the lock
  char toolchain_zip[512];
  char mod_feature_id[96];
  char mod_option_id[96];
  char mod_resource_id[96];
  char mod_source_path[1024];
  f32 progress;  // under the lock; -1 unknown
  s32 kind;
  s32 toolchain_mode;
  s32 ok;
  s32 key_refused;  // a media preparation failed because the key does not open the media
  s32 start_pending;
  LauncherDlcEntry* dlc_entries;
  u64 dlc_count;
  u64 dlc_installed;
  char* dlc_report;
  u64 dlc_report_capacity;
  s32 done;              // under the lock
  s32 progress_updated;  // under the lock
  // The host callbacks of the job, taken from the model when it starts.
  TrelkLauncherCPrepareFn disc_prepare;
  TrelkLauncherCPrepareProgressFn disc_prepare_progress;
  TrelkLauncherCPrepareProgressFn rebuild;
  TrelkLauncherCPrepareProgressFn pgo_optimize;
  TrelkLauncherCPrepareProgressFn fmv_timing_optimize;
  TrelkLauncherCToolchainEnsureFn toolchain_ensure;
  TrelkLauncherCBiosPrepareFn bios_prepare;
  const TrelkLauncherCModProvider* mod_provider;
  TrelkLauncherCDlcImportFn dlc_import;
  void* dlc_import_context;
};

// The progress callback every job hands to the host with the job record; safe from any thread.
void prep_progress_cb(void* job, float fraction, const char* text);
