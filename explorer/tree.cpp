#include "explorer/tree.h"

#include <map>
#include <memory>

#include "platform/text/strings.h"

int ExplorerTree::Level(TreeNode node) const {
    int level = -1;
    for (TreeNode n = node; n; n = Parent(n)) ++level;
    return level;
}

int ExplorerTree::Index(TreeNode node) const {
    TreeNode parent = Parent(node);
    const int n = parent ? ChildCount(parent) : RootCount();
    for (int i = 0; i < n; ++i)
        if ((parent ? Child(parent, i) : Root(i)) == node) return i;
    return -1;
}

TreeNode ExplorerTree::Ancestor(TreeNode node, int n) const {
    for (int i = 0; i < n && node; ++i) node = Parent(node);
    return node;
}

std::vector<std::string> ExplorerTree::ChildTexts(TreeNode node) const {
    std::vector<std::string> texts;
    for (int i = 0; i < ChildCount(node); ++i) texts.push_back(Text(Child(node, i)));
    return texts;
}

struct MemoryTree::Node {
    std::string text;
    int image = -1;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

MemoryTree::MemoryTree() : root_(new Node) {}
MemoryTree::~MemoryTree() { delete root_; }

namespace {
template <class N>
N* AsNode(TreeNode node) {
    return static_cast<N*>(node);
}
}  // namespace

int MemoryTree::RootCount() const { return static_cast<int>(root_->children.size()); }

TreeNode MemoryTree::Root(int index) const {
    if (index < 0 || index >= RootCount()) return nullptr;
    return root_->children[index].get();
}

TreeNode MemoryTree::Parent(TreeNode node) const {
    Node* p = AsNode<Node>(node)->parent;
    return p == root_ ? nullptr : p;
}

int MemoryTree::ChildCount(TreeNode node) const {
    return static_cast<int>((node ? AsNode<Node>(node) : root_)->children.size());
}

TreeNode MemoryTree::Child(TreeNode node, int index) const {
    Node* n = node ? AsNode<Node>(node) : root_;
    if (index < 0 || index >= static_cast<int>(n->children.size())) return nullptr;
    return n->children[index].get();
}

std::string MemoryTree::Text(TreeNode node) const { return node ? AsNode<Node>(node)->text : ""; }

int MemoryTree::Image(TreeNode node) const { return node ? AsNode<Node>(node)->image : -1; }

TreeNode MemoryTree::AddChild(TreeNode parent, const std::string& text, int image) {
    Node* p = parent ? AsNode<Node>(parent) : root_;
    auto child = std::make_unique<Node>();
    child->text = text;
    child->image = image;
    child->parent = p;
    p->children.push_back(std::move(child));
    return p->children.back().get();
}

void MemoryTree::DeleteChildren(TreeNode node) { (node ? AsNode<Node>(node) : root_)->children.clear(); }

void MemoryTree::Clear() { root_->children.clear(); }

TreeNode MemoryTree::Find(const std::vector<std::string>& path) const {
    Node* n = root_;
    for (const std::string& text : path) {
        Node* next = nullptr;
        for (auto& c : n->children)
            if (c->text == text) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        n = next;
    }
    return n == root_ ? nullptr : n;
}

bool IsRootGroup(const std::string& group) { return !RootImage(group).empty(); }

std::string RootImage(const std::string& group) {
    if (group == "SYBASE") return "Srvrgrps";
    if (group == "ORACLE") return "Srvrgrpo";
    if (group == "SQLSERVER") return "Srvrgrpm";
    if (group == "REPSYBASE") return "Srvrgrpsr";
    return "";
}

std::string ServerImage(const std::string& envType) {
    const std::string env = UpperCase(envType);
    if (env == "PROD") return "srvrred";
    if (env == "QA") return "srvryel";
    if (env == "DEV") return "srvrgrn";
    if (env == "DR") return "srvrdr";
    if (env == "UAT") return "srvruat";
    return "srvroth";
}

std::string OwnerImage(const std::string& envType) {
    if (envType == "PROD") return "objownerp";
    if (envType == "QA") return "objownerq";
    if (envType == "DEV") return "objownerd";
    if (envType == "UAT") return "objowneru";
    if (envType == "DR") return "objownerdr";
    return "objownero";
}

std::vector<FolderEntry> ServerFolders(const std::string& typePrefix) {
    if (typePrefix == "SYB")
        return {{"Databases", "dbgrp"},
                {"Devices", "dev"},
                {"Security", "security"},
                {"Configuration", "config7"},
                {"ServerSummary", "srvrstat"}};
    if (typePrefix == "SQL")
        return {{"Databases", "dbgrp"},
                {"Devices", "dev"},
                {"Security", "security"},
                {"Configuration", "config7"}};
    if (typePrefix == "ORA") return {{"Databases", "dbgrp"}};
    if (typePrefix == "REP")
        return {{"Articles", "article"},
                {"Classes", "class"},
                {"Configuration", "config7"},
                {"Connections", "connection"},
                {"Database Replication Definitions", "dbrepdef"},
                {"Database Subscriptions", "dbrepdef"},
                {"Exception Log", "exlog"},
                {"Function Replication Definitions", "fnrepdef"},
                {"Function Strings", "fnstring"},
                {"Latency", "latency"},
                {"Logical Connections", "lconnect"},
                {"Maintenance Users", "user"},
                {"Publications", "pub"},
                {"Queues", "queue"},
                {"Replicated Objects", "repobj"},
                {"Replication Definitions", "repdef"},
                {"Routes", "route"},
                {"Stable Devices", "stdev"},
                {"ObjectSummary", "srvrstat"},
                {"Subscriptions", "sub"},
                {"Users", "login"}};
    return {};
}

std::vector<FolderEntry> SecurityFolders(const std::string& typePrefix) {
    if (typePrefix == "SYB") return {{"Logins", "login"}, {"Roles", "roles"}};
    if (typePrefix == "SQL") return {{"Logins", "login"}};
    return {};
}

std::vector<FolderEntry> DeviceFolders() {
    return {{"Database Devices", "diskdev"}, {"Dump Devices", "dumpdev"}};
}

std::vector<FolderEntry> DatabaseFolders(const std::string& typePrefix) {
    if (typePrefix == "ORA")
        return {{"Instance", "instance"},
                {"Schema", "login"},
                {"Security", "security"},
                {"Storage", "storage"}};
    if (typePrefix != "SYB" && typePrefix != "SQL") return {};
    const bool ase = typePrefix == "SYB";
    std::vector<FolderEntry> f;
    if (ase) f.push_back({"Aliases", "alias"});
    f.push_back({"Check Constraints", "cc"});
    f.push_back({"Defaults", "default"});
    f.push_back({"FKey Constraints", "fkc"});
    f.push_back({"Foreign Keys", "fk"});
    if (!ase) f.push_back({"Functions", "fn"});
    if (ase) f.push_back({"Groups", "group"});
    f.push_back({"Indexes", "index"});
    f.push_back({"ObjectSummary", "dbstat"});
    f.push_back({"PKey Constraints", "pkc"});
    f.push_back({"Primary Keys", "pk"});
    f.push_back({"Procedures", "procedure"});
    if (!ase) f.push_back({"Roles", "group"});
    f.push_back({"Rules", "rule"});
    f.push_back({"Segments", "segment"});
    f.push_back({"System Tables", "systable"});
    f.push_back({"Tables", "table"});
    f.push_back({"Triggers", "trigger"});
    f.push_back({"Unique Keys", "ukc"});
    f.push_back({"Users", "user"});
    f.push_back({"User Datatypes", "udtype"});
    f.push_back({"User Messages", "usermsg"});
    f.push_back({"Views", "view"});
    f.push_back({"Top 10 Tables", "top10"});
    return f;
}

std::vector<FolderEntry> OraSubFolders(int parentIndex) {
    switch (parentIndex) {
        case 0:
            return {{"Configuration", "config7"}, {"Detail", "instdtl"}, {"SGA", "sga"}};
        case 1:
            return {{"Check Constraints", "cc"},
                    {"Database Links", "dblink"},
                    {"FKey Constraints", "fkc"},
                    {"Functions", "fn"},
                    {"Indexes", "index"},
                    {"Invalid Objects", "invobj"},
                    {"Java Source", "java"},
                    {"Materialized Views", "mview"},
                    {"Packages", "pkg"},
                    {"Package Body", "pkgb"},
                    {"PKey Constraints", "pkc"},
                    {"Procedures", "procedure"},
                    {"Sequences", "seq"},
                    {"Synonyms", "syno"},
                    {"Tables", "table"},
                    {"Triggers", "trigger"},
                    {"Type", "type"},
                    {"Type Body", "typebody"},
                    {"Unique Keys", "ukc"},
                    {"Views", "view"}};
        case 2:
            return {{"Users", "user"}, {"Roles", "group"}};
        case 3:
            return {{"Control Files", "ctrlfile"},
                    {"Data Files", "datafile"},
                    {"Redo Log Files", "redo"},
                    {"Rollback Segments", "rollbseg"},
                    {"TableSpaces", "tblspc"}};
        default:
            return {};
    }
}

int OraSubFolderLimit(int parentIndex) {
    switch (parentIndex) {
        case 0:
            return 4;
        case 1:
            return 21;
        case 2:
            return 2;
        case 3:
            return 5;
        default:
            return 0;
    }
}

std::string ThemeIconFor(const std::string& image) {
    static const std::map<std::string, std::string> icons = {
        {"Srvrgrps", "network-server"},
        {"Srvrgrpo", "network-server"},
        {"Srvrgrpm", "network-server"},
        {"Srvrgrpsr", "network-workgroup"},
        {"srvrred", "network-server"},
        {"srvryel", "network-server"},
        {"srvrgrn", "network-server"},
        {"srvrdr", "network-server"},
        {"srvruat", "network-server"},
        {"srvroth", "network-server"},
        {"dbgrp", "folder-database"},
        {"dbgrn", "server-database"},
        {"dbred", "dialog-warning"},
        {"dev", "drive-harddisk"},
        {"diskdev", "drive-harddisk"},
        {"dumpdev", "media-tape"},
        {"stdev", "drive-harddisk"},
        {"security", "security-high"},
        {"login", "system-users"},
        {"roles", "system-users"},
        {"group", "system-users"},
        {"user", "user-identity"},
        {"alias", "user-identity"},
        {"config7", "configure"},
        {"srvrstat", "view-statistics"},
        {"dbstat", "view-statistics"},
        {"table", "table"},
        {"systable", "table"},
        {"top10", "view-statistics"},
        {"view", "view-list-details"},
        {"mview", "view-list-details"},
        {"procedure", "code-function"},
        {"fn", "code-function"},
        {"trigger", "media-playback-start"},
        {"index", "view-sort-ascending"},
        {"objownerp", "user-identity"},
        {"objownerq", "user-identity"},
        {"objownerd", "user-identity"},
        {"objowneru", "user-identity"},
        {"objownerdr", "user-identity"},
        {"objownero", "user-identity"},
        {"queue", "view-list-text"},
        {"exlog", "dialog-error"},
        {"instance", "computer"},
        {"storage", "drive-harddisk"},
        {"datafile", "text-x-generic"},
        {"ctrlfile", "text-x-generic"},
        {"redo", "text-x-generic"},
        {"tblspc", "folder"},
        {"rollbseg", "edit-undo"},
    };
    auto it = icons.find(image);
    return it == icons.end() ? "folder" : it->second;
}
