#pragma once
// Runs a step when the scope is left, however it is left (also by an exception).
#include <utility>

template <class F> class TScopeExit {
  public:
    explicit TScopeExit(F step) : Step(std::move(step)) {}
    ~TScopeExit() { Step(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

  private:
    F Step;
};
