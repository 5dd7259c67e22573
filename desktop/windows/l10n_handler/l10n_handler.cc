#include "desktop/windows/l10n_handler/l10n_handler.h"

#include <mutex>
#include <utility>

#include "desktop/windows/l10n_handler/resource_l10n_handler.h"

namespace l10n {

namespace {

std::unique_ptr<L10nHandler> MakeResourceL10nHandler() {
  return std::make_unique<ResourceL10nHandler>();
}

struct ProcessHandler {
  std::mutex lock;
  L10nHandlerFactory factory = &MakeResourceL10nHandler;
  std::unique_ptr<L10nHandler> handler;
};

// Never destroyed: texts may still be read while other statics go away.
ProcessHandler& GetProcessHandler() {
  static ProcessHandler& process_handler = *new ProcessHandler;
  return process_handler;
}

}  // namespace

L10nHandler& GetL10nHandler() {
  ProcessHandler& process = GetProcessHandler();
  std::lock_guard<std::mutex> hold(process.lock);
  if (!process.handler) process.handler = process.factory();
  return *process.handler;
}

L10nHandlerFactory SetL10nHandlerFactory(L10nHandlerFactory factory) {
  ProcessHandler& process = GetProcessHandler();
  std::lock_guard<std::mutex> hold(process.lock);
  process.handler.reset();
  return std::exchange(process.factory, factory);
}

std::wstring SetLocalizationLanguage(std::wstring_view tag) {
  return GetL10nHandler().SetLanguage(tag);
}

std::wstring GetLocalizedString(int id) { return GetL10nHandler().GetString(id, {}); }

std::wstring GetLocalizedString(int id, const std::wstring& substitution1) {
  return GetL10nHandler().GetString(id, {substitution1});
}

std::wstring GetLocalizedString(int id, const std::wstring& substitution1,
                                const std::wstring& substitution2) {
  return GetL10nHandler().GetString(id, {substitution1, substitution2});
}

}  // namespace l10n
