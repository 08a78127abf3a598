// The desktop's own tools: xdg-open for files, folders and web addresses, and
// kdialog or zenity (kdialog first) for a warning box and a file picker. They
// go through the shell, so every text we insert is single-quoted.
#pragma once

#include <string>

namespace launcher {

// The text as one single-quoted shell word ('' for an empty text).
std::string shellQuote(const std::string& text);

// True when the shell finds the command ("command -v"). Callers pass fixed names only.
bool commandExists(const std::string& name);

// The command's standard output with trailing line breaks removed; empty on failure.
std::string readCommandOutput(const std::string& commandLine);

// Opens the item in the desktop's program for it, in the background.
void openWithDesktop(const std::string& pathOrUrl);

// A warning box; waits until it is closed. Without a tool, or when the tool
// fails, "title: message" goes to standard error.
void showWarning(const std::string& title, const std::string& message);

// The same box, shown from a thread of its own: returns at once, so the frame
// loop keeps drawing while the box is open. Without a thread to spare the
// message goes to standard error.
void showWarningInBackground(const std::string& title, const std::string& message);

// A file picker starting in the home folder; empty when nothing was chosen.
// It blocks until the dialog is closed: the frame loop uses FileDialog
// (file_dialog.h), which runs the same command as a child.
std::string chooseFile(const std::string& title);

// The shell command line of that picker: kdialog when installed, else zenity;
// empty when neither is.
std::string fileChooserCommand(const std::string& title);

}  // namespace launcher
