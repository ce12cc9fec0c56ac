// Status: the outcome of a library call, carrying the driver's or tool's own message on failure.
// Library code returns these instead of throwing across its boundary; only forms show them.
#pragma once

#include <string>
#include <utility>

class Status {
public:
    Status() = default;
    static Status Ok() { return Status(); }
    static Status Error(std::string message) { return Status(false, std::move(message)); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string& message() const { return message_; }

private:
    Status(bool ok, std::string message) : ok_(ok), message_(std::move(message)) {}
    bool ok_ = true;
    std::string message_;
};
