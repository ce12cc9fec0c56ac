// Set-up runs of the repository engine whose answers a test does not read.
#pragma once

#include "common/kvo/kvorunner.h"

inline Status RunKvoSql(const std::string& dbFile, const std::string& scriptFile,
                        const std::vector<std::string>& statements, const KvoRunOptions& options = {}) {
    KvoResult ignored;
    return RunKvoSql(dbFile, scriptFile, statements, options, ignored);
}
