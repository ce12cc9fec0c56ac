// Oracle users of each way of logging in as dba_users shows them on three releases, and the IDENTIFIED
// clause every writer of a user gives each: 8.0, whose dba_users has no external_name (the clause as
// the hash alone says); 10.2, with a certificate's distinguished name; 19c, where a password user shows
// no hash and a Kerberos principal is an external name too. The schema window's script, the copy to
// another server and the agent's user script are each run over it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orausercatalogue {

struct User {
    std::string name;
    std::optional<std::string> hash;          // dba_users.password; NULL for a password user from 11g
    std::optional<std::string> externalName;  // dba_users.external_name
    // The clause written; "BY <placeholder>" where the dictionary shows no hash (the copy refuses it).
    std::string identified;
};

struct Release {
    int version;
    bool externalNameColumn;
    std::vector<User> users;
};

inline const std::string kHash = "F894844C34402B67";
inline const std::string kCertificate = "CN=app,O=O'Neil Ltd,C=IE";
inline const std::string kDirectoryName =
    "cn=Guillermina Ferreira-Vasconcelos,ou=Accounts Payable and Receivable,ou=Finance,"
    "o=Example Holdings,dc=europe,dc=example,dc=com";

inline std::vector<Release> Releases(const std::string& placeholder) {
    const std::string certificate = "IDENTIFIED EXTERNALLY AS 'CN=app,O=O''Neil Ltd,C=IE'";
    const std::string global = "IDENTIFIED GLOBALLY AS '" + kDirectoryName + "'";
    return {
        {80,
         false,
         {{"GUSER", "GLOBAL", std::nullopt, "IDENTIFIED GLOBALLY"},
          {"OPS$JOE", "EXTERNAL", std::nullopt, "IDENTIFIED EXTERNALLY"},
          {"SCOTT", kHash, std::nullopt, "IDENTIFIED BY VALUES '" + kHash + "'"}}},
        {102,
         true,
         {{"APP", "EXTERNAL", kCertificate, certificate},
          {"GUSER", "GLOBAL", kDirectoryName, global},
          {"OPS$JOE", "EXTERNAL", std::nullopt, "IDENTIFIED EXTERNALLY"},
          {"SCOTT", kHash, std::nullopt, "IDENTIFIED BY VALUES '" + kHash + "'"}}},
        {190,
         true,
         {{"APP", "EXTERNAL", kCertificate, certificate},
          {"GUSER", "GLOBAL", kDirectoryName, global},
          {"KUSER", "EXTERNAL", "kuser@EXAMPLE.COM", "IDENTIFIED EXTERNALLY AS 'kuser@EXAMPLE.COM'"},
          {"OPS$JOE", "EXTERNAL", std::nullopt, "IDENTIFIED EXTERNALLY"},
          {"SCOTT", std::nullopt, std::nullopt, "IDENTIFIED BY " + placeholder}}},
    };
}

// What a release without the column answers a read naming it.
inline const std::string kNoColumn = "ORA-00904: invalid column name";

}  // namespace orausercatalogue
