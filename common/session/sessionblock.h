// Session blocks: the session each module window works on, kept per window key while the window is
// open. The record TFData holds the session of the active window; the main window stores the record
// as the active window's block and puts a block back when another window becomes active.
//
// Blocks are records keyed by window, not delimited text: an item may hold any text (">>" in a
// password included), and a window's block is dropped when the window closes, so a key given again
// to a new window never finds a closed window's session.
//
// Threading: user-interface thread only.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "common/session/sessionrecord.h"

// Items 0 to 12 in their fixed order.
enum class BlockItem {
    Server = 0,
    Login,
    Password,
    AutoConnect,
    Database,
    ServerType,
    WindowRole,
    ConfirmAction,
    EnvType,
    DsnKey,
    LoginFlags,
    Host,
    Port
};
inline constexpr int kSessionBlockItems = 13;

struct SessionBlock {
    std::array<std::string, kSessionBlockItems> items;

    std::string& operator[](BlockItem i) { return items[static_cast<int>(i)]; }
    const std::string& operator[](BlockItem i) const { return items[static_cast<int>(i)]; }

    // The thirteen slot values of the record, in item order.
    static SessionBlock FromRecord(const TFData& data);
    // Copies the thirteen items into their slots.
    void ToRecord(TFData& data) const;

    friend bool operator==(const SessionBlock&, const SessionBlock&) = default;
};

// One block per window key. Keys compare without regard to case, whole: SQL1 never finds SQL10.
class SessionBlocks {
  public:
    // Stores (or replaces) the block of a window.
    void Store(const std::string& windowKey, const SessionBlock& block);
    // The block of a window; nothing when it has none.
    const SessionBlock* Find(const std::string& windowKey) const;
    bool Has(const std::string& windowKey) const { return Find(windowKey) != nullptr; }
    // Replaces item 4 (the database) of a window's block; false when it has no block.
    bool SetDatabase(const std::string& windowKey, const std::string& database);
    // Drops the block of a window that has closed.
    void Drop(const std::string& windowKey);
    int Count() const { return static_cast<int>(blocks_.size()); }
    void Clear() { blocks_.clear(); }

  private:
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, SessionBlock, NoCase> blocks_;
};
