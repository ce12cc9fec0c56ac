#include "common/session/sessionblock.h"

#include "platform/text/strings.h"

namespace {

// Slot of each item, in item order.
std::string TFData::*const kItemSlots[kSessionBlockItems] = {
    &TFData::ServerSlot,   &TFData::LoginSlot,      &TFData::PasswordSlot,   &TFData::AutoConnectSlot,
    &TFData::DatabaseSlot, &TFData::ServerTypeSlot, &TFData::WindowRoleSlot, &TFData::ConfirmActionSlot,
    &TFData::EnvTypeSlot,  &TFData::DsnKeySlot,     &TFData::LoginFlagsSlot, &TFData::HostSlot,
    &TFData::PortSlot};

}  // namespace

SessionBlock SessionBlock::FromRecord(const TFData& data) {
    SessionBlock block;
    for (int i = 0; i < kSessionBlockItems; ++i) block.items[i] = data.*kItemSlots[i];
    return block;
}

void SessionBlock::ToRecord(TFData& data) const {
    for (int i = 0; i < kSessionBlockItems; ++i) data.*kItemSlots[i] = items[i];
}

bool SessionBlocks::NoCase::operator()(const std::string& a, const std::string& b) const {
    return CompareText(a, b) < 0;
}

void SessionBlocks::Store(const std::string& windowKey, const SessionBlock& block) {
    blocks_[windowKey] = block;
}

const SessionBlock* SessionBlocks::Find(const std::string& windowKey) const {
    auto it = blocks_.find(windowKey);
    return it == blocks_.end() ? nullptr : &it->second;
}

bool SessionBlocks::SetDatabase(const std::string& windowKey, const std::string& database) {
    auto it = blocks_.find(windowKey);
    if (it == blocks_.end()) return false;
    it->second[BlockItem::Database] = database;
    return true;
}

void SessionBlocks::Drop(const std::string& windowKey) { blocks_.erase(windowKey); }
