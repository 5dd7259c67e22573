/*
 * Keeps a process-wide table from names to functions, filled during static initialisation and read
 * when the program asks whether the environment picks one to run.
 */
#include "base/test/child_main.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

#include "base/environment.h"

namespace base::test {
namespace {

std::map<std::string, ChildMain>& Registry() {
  // Built on first use: registrations run during static initialisation, in
  // no order relative to this file's own statics.
  static auto* registry = new std::map<std::string, ChildMain>();
  return *registry;
}

}  // namespace

bool RegisterChildMain(const char* name, ChildMain main) {
  if (!Registry().emplace(name, main).second) {
    std::fprintf(stderr, "child main %s is defined twice\n", name);
    ::ExitProcess(1);
  }
  return true;
}

std::optional<int> RunChildMainIfAsked() {
  std::string name;
  // An empty value counts as unset, so the caller goes on to the tests.
  if (!Environment::Create()->GetVar(kChildMainVariable, &name) || name.empty())
    return std::nullopt;
  const auto found = Registry().find(name);
  if (found == Registry().end()) {
    // Not nullopt: the caller would take that as no child asked for and run the whole test suite
    // in the child process.
    std::fprintf(stderr, "no child main named %s\n", name.c_str());
    return 1;
  }
  return found->second();
}

ScopedChildMain::ScopedChildMain(const char* name) {
  Environment::Create()->SetVar(kChildMainVariable, name);
}

ScopedChildMain::~ScopedChildMain() { Environment::Create()->UnSetVar(kChildMainVariable); }

}  // namespace base::test
