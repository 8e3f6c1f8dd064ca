#pragma once

// Names the program for the system: the caption of its message boxes and
// where its remembered entries are kept. Called once, before any window.
void setUpApplication();
