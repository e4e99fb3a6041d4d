#pragma once

// The collection list windows, registered with the main window at program start: "Collection
// List" and "Add Collection List Item" (a new tickler item).
void registerWorkListWindows();
