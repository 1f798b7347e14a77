// A launcher model built from a test host posing as a console, released with it. `adjust` may change
// the host's descriptor before the model reads it.
#pragma once

#include <functional>
#include <memory>

#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"

namespace sablon::testing {

struct HostedModel {
  std::unique_ptr<LauncherTestHost> host;
  std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
  explicit HostedModel(const char* console, const std::function<void(LauncherTestHost&)>& adjust = {})
      : host(std::make_unique<LauncherTestHost>(console)) {
    if (adjust) adjust(*host);
    launcher_model_init(model.get(), &host->settings, &host->config, nullptr);
  }
  ~HostedModel() { launcher_model_release(model.get()); }
  HostedModel(const HostedModel&) = delete;
  HostedModel& operator=(const HostedModel&) = delete;
};

}  // namespace sablon::testing
