#include "platform/registry/registry.h"

Status Registry::OpenKey(const std::string& key, bool) { current_ = key; open_ = true; return Status::Ok(); }
bool Registry::KeyExists(const std::string&) const { return false; }
Status Registry::CreateKey(const std::string&) { return Status::Ok(); }
Status Registry::DeleteKey(const std::string&) { return Status::Ok(); }
Status Registry::ReadString(const std::string&, std::string& value) const { value.clear(); return Status::Ok(); }
std::string Registry::ReadString(const std::string&) const { return {}; }
bool Registry::ValueExists(const std::string&) const { return false; }
Status Registry::WriteString(const std::string&, const std::string&) { return Status::Ok(); }
Status Registry::DeleteValue(const std::string&) { return Status::Ok(); }
Status Registry::GetValueNames(std::vector<std::string>& names) const { names.clear(); return Status::Ok(); }
Status Registry::GetKeyNames(std::vector<std::string>& names) const { names.clear(); return Status::Ok(); }
std::string RegistryFilePath() { return {}; }
std::string LocaleShortDateFormat() { return "dd/MM/yyyy"; }
std::string StrftimeToWindowsDate(const std::string& format) { return format; }
