// The DBLink page's statements: the list, the two drop-downs, the look-up of a picked link, CREATE
// and DROP DATABASE LINK. Pure functions of plain values.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> OraLinkListSql();
std::vector<std::string> OraLinkNamesSql();
std::vector<std::string> OraLinkUsersSql();
// Fields: remote user, host string, owner.
std::vector<std::string> OraLinkLookupSql(const std::string& name);

struct OraLinkValues {
    std::string name, user, password, service;
    bool isPublic = false;
    // Drop: the picked link's owner ("PUBLIC" for a public one; empty when not looked up) and the
    // window's login.
    std::string owner, login;
};

// CREATE [PUBLIC] DATABASE LINK; `problem` set for a password that cannot be written.
std::vector<std::string> OraLinkCreate(const OraLinkValues& v, std::string& problem);
// DROP [PUBLIC] DATABASE LINK + the name alone (a private link is dropped by its owner, and the
// name is the link's own). A private link of another owner: `problem` says only the owner can.
std::vector<std::string> OraLinkDrop(const OraLinkValues& v, std::string& problem);
