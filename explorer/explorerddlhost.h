// The explorer as the host of the DDL generators: catalogue reads run through its ODBC runner
// (result sets come back as rows of values), script lines go to the script an extractor is given
// (the explorer's RichEdit1), notes to its message log. The generators' explorer settings apply.
//
// Threading: user-interface thread, like the explorer's runs (which keep the event loop going).
#pragma once

#include <utility>

#include "explorer/host.h"
#include "schema/ddlhost.h"

class ExplorerDdlHost : public DdlHost {
  public:
    ExplorerDdlHost(ExplorerHost& host, StringList& script);

    DdlServer Server() const override;
    const DdlSettings& Settings() const override { return settings_; }
    // The object an extractor asks a generator for (CREATE of one object).
    DdlSelection Selection() const override { return selection_; }
    void SetSelection(DdlSelection selection) { selection_ = std::move(selection); }
    // Each batch between "go" lines is one run of the explorer's ODBC runner.
    DdlResult Run(const std::vector<std::string>& batch, const std::string& database) override;
    void Write(const std::string& line) override;
    void Note(const std::string& line) override;
    // Kept for the extractor, which puts them after every object of the extraction.
    void Deferred(const std::vector<std::string>& lines) override;
    const std::vector<std::string>& DeferredLines() const { return deferred_; }
    // Written 0600 in the install directory; the shutdown's clean-up deletes them.
    void WorkFile(const std::string& name, const std::vector<std::string>& lines) override;

  private:
    ExplorerHost& host_;
    StringList& script_;
    DdlSettings settings_;
    DdlSelection selection_;
    std::vector<std::string> deferred_;
};

// The lines that must follow every object of an extraction (foreign keys) stand at the end of the
// script under one heading line. Takes that block off the end of the script (empty when there is
// none), so the next object can be written before it.
std::vector<std::string> TakeDeferredBlock(StringList& script);
// Puts the block back at the end of the script under its heading; nothing when it is empty.
void AppendDeferredBlock(StringList& script, const std::vector<std::string>& lines);
