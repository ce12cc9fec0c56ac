// Sets an environment variable for a test's life and puts the old value back, or removes the
// variable where there was none. Threading: the environment is process-wide; one test at a time.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

class ScopedEnv {
  public:
    // A value of nullopt removes the variable while the object lives.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};
