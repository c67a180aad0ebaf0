// orvalisx encrypt / decrypt: the EncryptX text cipher over standard input.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "command_line.hpp"
#include "orvalisx/encryptx.hpp"
#include "output.hpp"

namespace orvalisx::cli {
namespace {

struct CipherOptions {
  std::string file = "-";
  std::string key_file;
  OutputOptions output;
};

std::string read_all(std::istream& stream, const std::string& name) {
  std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  if (stream.bad()) throw InputError("cannot read " + name);
  return text;
}

// The longest key line a key file may hold.
constexpr std::size_t kMaxKeyBytes = 4096;

// Text that is not UTF-8 (a file in Latin-1, say) is refused as such, naming where it stops being UTF-8.
void require_utf8(std::string_view text, const std::string& what) {
  std::size_t bad = first_non_utf8(text);
  if (bad == std::string_view::npos) return;
  std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + bad, '\n'));
  std::size_t line_start = text.rfind('\n', bad);  // the byte at bad is no line feed
  std::size_t column = line_start == std::string_view::npos ? bad + 1 : bad - line_start;
  throw InputError(what + " is not UTF-8: line " + std::to_string(line) + ", column " +
                   std::to_string(column) + " holds the byte " + shown_token(text.substr(bad, 1)) +
                   " (save it as UTF-8)");
}

// The key never comes from the command line, where other users can read it:
// it is the first line of --key-file, or else the variable ORVALISX_KEY.
std::string read_key(const CipherOptions& options, std::istream& standard_input) {
  std::string key;
  if (!options.key_file.empty()) {
    if (options.key_file == "-") throw InputError("--key-file: standard input carries the text, not the key");
    Input input(options.key_file, standard_input);
    // One short line: a file of no line ends is not read whole.
    for (std::istreambuf_iterator<char> next(input.stream()), end; next != end && *next != '\n'; ++next) {
      if (key.size() == kMaxKeyBytes) {
        throw InputError("--key-file " + input.name() + ": the first line is longer than " +
                         std::to_string(kMaxKeyBytes) + " bytes; the key is one short line");
      }
      key += *next;
    }
    if (input.stream().bad()) throw InputError("cannot read " + input.name());
    if (!key.empty() && key.back() == '\r') key.pop_back();
    require_utf8(key, "--key-file " + input.name() + ": the key");
  } else if (const char* variable = std::getenv("ORVALISX_KEY")) {
    key = variable;
    require_utf8(key, "ORVALISX_KEY");
  } else {
    throw InputError("no key: set ORVALISX_KEY or name a file holding the key with --key-file");
  }
  // An empty key restarts nothing, so the text would not come back reliably.
  if (key.empty()) throw InputError("the key is empty");
  return key;
}

void run_cipher(const CipherOptions& options, bool forward, Streams& streams) {
  std::string key = read_key(options, streams.in);
  Input input(options.file, streams.in);
  std::string text = read_all(input.stream(), input.name());
  require_utf8(text, input.name());
  EncryptX cipher;
  cipher.InitNew();
  if (cipher.encrypt(key, text, forward ? True : False) != True) {
    throw ComponentFailure(forward ? "encrypt: the text or the key holds a character outside code page 1252; "
                                     "nothing written"
                                   : "decrypt: wrong key, or not a text this cipher wrote; nothing written");
  }
  write_text(streams, options.output.json ? json_text(Json{{"text", text}, {"status", 0}}) : text);
}

void add_cipher_command(CLI::App& app, Streams& streams, bool forward) {
  auto options = std::make_shared<CipherOptions>();
  CLI::App* command =
      forward ? app.add_subcommand("encrypt", "Encipher text with the EncryptX cipher (obfuscation, not encryption).")
              : app.add_subcommand("decrypt", "Decipher text that encrypt wrote, with the same key.");
  command->footer(
      "The key is the first line of the --key-file file, or else the environment variable ORVALISX_KEY;\n"
      "it is never taken from the command line. Text and key must be characters of code page 1252.\n"
      "This cipher hides text from a casual glance only: do not use it for secrets.");
  command->add_option("file", options->file, "Input text; '-' or none for standard input");
  command->add_option("--key-file", options->key_file, "File whose first line is the key");
  add_json_option(*command, options->output);
  command->callback([options, forward, &streams] { run_cipher(*options, forward, streams); });
}

}  // namespace

void add_cipher_commands(CLI::App& app, Streams& streams) {
  add_cipher_command(app, streams, true);
  add_cipher_command(app, streams, false);
}

}  // namespace orvalisx::cli
