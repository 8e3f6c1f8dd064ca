#pragma once

class QAction;
class QPushButton;

// The button shows the action: pressing it triggers the action, and it
// follows the action's enabled state and hint.
void showAction(QPushButton *button, QAction *action);
