/*
 * Becomes the workspace's observer when built and clears it when destroyed.
 */
#include "WorkspaceEvents.h"

TWorkspaceEvents::TWorkspaceEvents(tessel::TWorkspace& workspace, QObject* parent)
    : QObject(parent), workspace_(workspace) {
  workspace_.SetObserver(this);
}

TWorkspaceEvents::~TWorkspaceEvents() { workspace_.SetObserver(nullptr); }
