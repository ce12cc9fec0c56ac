// A message sink that keeps what the session routines report, for tests.
#pragma once

#include <string>
#include <vector>

#include "session/messagesink.h"

class RecordingSink : public MessageSink {
  public:
    void AddMessageLine(const std::string& text) override { lines.push_back(text); }
    void AddBatch(const std::vector<std::string>& batch) override {
        this->batch.insert(this->batch.end(), batch.begin(), batch.end());
    }
    void ShowMessage(const std::string& text) override { boxes.push_back(text); }
    std::string Stamp() const override { return "14/12/2026 10:00:00"; }

    std::vector<std::string> lines;
    std::vector<std::string> batch;
    std::vector<std::string> boxes;
};
