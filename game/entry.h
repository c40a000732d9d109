// The program's entry: the single-instance guard, the command line, the
// display choice, the main window, then start-up and the frame loop.
#pragma once

// Runs the whole program on a command line of words separated by commas and
// blanks, on the data folder it runs in (the working folder). Returns the
// exit code: a failure when another copy runs on that data folder (it
// stops at once, naming the folder).
int WinMain(const char* commandLine, int showCommand);
