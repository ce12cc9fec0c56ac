#include "explorer/dbexplore.h"

#include <QTreeWidget>
#include <QVBoxLayout>

TFDBExplore::TFDBExplore(const std::string& key, QWidget* parent)
    : ModuleWindow(kDBExploreKind, key, parent) {
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TreeView1);
}

ModuleWindow* CreateDBExplore(const std::string& key) { return new TFDBExplore(key); }
