// The explorer's server tree as the logic sees it: an interface over nodes (text, image, parent,
// children) that the window implements over its tree widget and tests implement in memory, and
// the shape of the tree: which folders each kind of server, database and Oracle folder gets, with
// their images, and the images of servers and owners by environment.
//
// Threading: user-interface thread only.
#pragma once

#include <string>
#include <vector>

// A node of the tree; nullptr stands for "no node" (and, as a parent, for the top level).
using TreeNode = void*;

class ExplorerTree {
  public:
    virtual ~ExplorerTree() = default;
    virtual int RootCount() const = 0;
    virtual TreeNode Root(int index) const = 0;
    virtual TreeNode Parent(TreeNode node) const = 0;
    virtual int ChildCount(TreeNode node) const = 0;
    virtual TreeNode Child(TreeNode node, int index) const = 0;
    virtual std::string Text(TreeNode node) const = 0;
    // The image index the node took (-1: none).
    virtual int Image(TreeNode node) const = 0;
    // Appends a child (a root when parent is nullptr) and returns it.
    virtual TreeNode AddChild(TreeNode parent, const std::string& text, int image) = 0;
    virtual void DeleteChildren(TreeNode node) = 0;
    // Removes every node.
    virtual void Clear() = 0;

    // Depth: roots are level 0.
    int Level(TreeNode node) const;
    // Position among its siblings.
    int Index(TreeNode node) const;
    // The ancestor n generations up (0: the node itself); nullptr above the roots.
    TreeNode Ancestor(TreeNode node, int n) const;
    // The texts of a node's children in order.
    std::vector<std::string> ChildTexts(TreeNode node) const;
};

// A tree in memory, for tests and for any host without widgets.
class MemoryTree : public ExplorerTree {
  public:
    MemoryTree();
    ~MemoryTree() override;

    int RootCount() const override;
    TreeNode Root(int index) const override;
    TreeNode Parent(TreeNode node) const override;
    int ChildCount(TreeNode node) const override;
    TreeNode Child(TreeNode node, int index) const override;
    std::string Text(TreeNode node) const override;
    int Image(TreeNode node) const override;
    TreeNode AddChild(TreeNode parent, const std::string& text, int image) override;
    void DeleteChildren(TreeNode node) override;
    void Clear() override;

    // The node reached by texts from the top ("SYBASE", "ASE1", "Databases"); nullptr when missing.
    TreeNode Find(const std::vector<std::string>& path) const;

  private:
    struct Node;
    Node* root_;
};

// Placeholder children that give a node its expand button.
inline constexpr const char* kDonePlaceholder = "Done";
inline constexpr const char* kEndPlaceholder = "End";

// A folder the tree adds: its text and the image it shows (the resource name the image list
// stands for).
struct FolderEntry {
    std::string text;
    std::string image;
};

// The server groups that get a root, and the image of a root ("Srvrgrps" for "SYBASE" ...);
// empty for another group.
bool IsRootGroup(const std::string& group);
std::string RootImage(const std::string& group);

// The image of a server node by its environment type (upper-cased before comparing).
std::string ServerImage(const std::string& envType);
// The image of an owner node or Replication Server sub-item by the current environment type.
std::string OwnerImage(const std::string& envType);

// The server folders of a kind ("SYB", "SQL", "ORA", "REP"); none for another prefix.
std::vector<FolderEntry> ServerFolders(const std::string& typePrefix);
// "Logins" (and on ASE "Roles").
std::vector<FolderEntry> SecurityFolders(const std::string& typePrefix);
std::vector<FolderEntry> DeviceFolders();
// The database folders of ASE and SQL Server, or the four Oracle folders.
std::vector<FolderEntry> DatabaseFolders(const std::string& typePrefix);
// The Oracle folders under Instance (0), Schema (1), Security (2) and Storage (3); none otherwise.
std::vector<FolderEntry> OraSubFolders(int parentIndex);
// The children a folder may hold before its Oracle folders are rebuilt: 4, 21, 2, 5.
int OraSubFolderLimit(int parentIndex);

// A freedesktop theme icon name that fits an image of the tree; the window loads it once.
std::string ThemeIconFor(const std::string& image);
