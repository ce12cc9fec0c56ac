// "alter system set" of an Oracle parameter, in the form its v$parameter.issys_modifiable takes: the
// change dialog's and the job agent's CONFIGURATION script's one writer. Pure; any thread.
#pragma once

#include <string>

// The statement setting `name` to `value`, each as it goes into the statement: IMMEDIATE in memory
// and the parameter file; DEFERRED for the sessions that start later (refused without the word,
// ORA-02096); any other (FALSE) a static parameter, in the server parameter file only (refused in
// memory, ORA-02095), taking effect at the next start.
std::string OraAlterSystemSet(const std::string& name, const std::string& value,
                              const std::string& systemModifiable);
// True where OraAlterSystemSet writes to the server parameter file only.
bool OraParameterNeedsRestart(const std::string& systemModifiable);
// A value as v$parameter shows it, as the statement takes it: a whole number, a size ("64M") or
// TRUE/FALSE bare, any other text a literal.
std::string OraParameterValue(const std::string& value);
// A parameter name as v$parameter shows it: a plain one as it is, a hidden one ("_x") delimited.
std::string OraParameterName(const std::string& name);
