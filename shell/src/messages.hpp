// Every message text the shell answers the page with, in one place.
#ifndef QUILLMERE_SHELL_MESSAGES_HPP
#define QUILLMERE_SHELL_MESSAGES_HPP

#include <string>
#include <string_view>

namespace quillmere::shell::msg {

// Path checks and the two file commands.
inline constexpr std::string_view empty_path = "File path cannot be empty.";
// The constants are views of string literals, valid for the whole run. failure() takes a
// std::string, so a caller copies them first, as in failure(std::string(msg::file_not_open)).
inline constexpr std::string_view traversal = "Parent directory traversal ('..') is not allowed.";
inline constexpr std::string_view no_extension = "File must have an allowed extension.";
inline constexpr std::string_view not_regular = "Target path is not a regular file.";
// The figure is written out by hand, so it has to change together with kMaxReadBytes, which is 200
// * 1024 * 1024 = 209,715,200 bytes.
inline constexpr std::string_view too_large = "File exceeds maximum allowed size (200 MB).";
inline constexpr std::string_view not_utf8 = "stream did not contain valid UTF-8";
inline constexpr std::string_view not_utf16 = "stream did not contain valid UTF-16";
// System calls take a path as a C string that ends at its first NUL, so a name with one inside
// would reach another, shorter path.
inline constexpr std::string_view nul_byte = "file name contained an unexpected NUL byte";
// The dot is added here, so `ext` comes without it: "exe" gives "Unsupported file extension
// '.exe'."
inline std::string unsupported_extension(std::string_view ext) {
    return "Unsupported file extension '." + std::string(ext) + "'.";
}

// The bridge's own answers.
inline std::string not_found(std::string_view command) { return "Command " + std::string(command) + " not found"; }
inline std::string not_for_remote(std::string_view command) {
    return "Command " + std::string(command) + " is not allowed for remote content";
}
inline std::string missing_key(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}
// The key is named before the command, the reverse of the parameter order. `reason` goes in last
// and unchanged, so its own full stop, if it has one, ends the message.
inline std::string invalid_argument(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid argument `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}
inline constexpr std::string_view not_chosen =
    "Only files chosen in this program's open or save dialog can be read or saved.";
// A Linux file name is a string of bytes that need not be UTF-8, so a file can exist and be chosen
// and still have no exact text form.
inline constexpr std::string_view path_not_utf8 =
    "The chosen path is not valid UTF-8 text; choose a file whose name and folders are.";
inline constexpr std::string_view unknown_save = "There is no save under way with this token.";
// The closing words hold because append_save() writes to the temporary file only: the target stays
// as it was until finish_save() renames over it.
inline constexpr std::string_view piece_cut_short =
    "A piece of the file did not reach the program whole; nothing was saved.";
inline constexpr std::string_view piece_without_length =
    "A piece of the file sent as bytes did not name its length; nothing was saved.";
// The wording for CallCheck::page_left. It promises that nothing was done, so it fits only a call
// that is checked before its command runs.
inline constexpr std::string_view page_left = "The page that made this call was left before it ran; nothing was done.";
inline constexpr std::string_view too_many_saves = "Too many saves are under way at once.";
inline constexpr std::string_view out_of_memory = "There is not enough memory to finish this file's work.";
inline constexpr std::string_view unknown_body = "There is no answer waiting under this token.";
inline constexpr std::string_view malformed_message = "Malformed bridge message";
inline constexpr std::string_view no_answer = "The command gave no answer";

// A chosen file handed to the page to read.
inline constexpr std::string_view file_not_open = "The file is not open for reading (it was closed or never opened).";
// OpenedFiles::add() answers a refusal with a bare false, not saying which of its checks failed.
inline constexpr std::string_view file_not_handed =
    "The window could not take the opened file (too many files are open, or its reader is missing).";

}  // namespace quillmere::shell::msg

#endif
