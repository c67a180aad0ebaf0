// orvalisx encrypt / decrypt: the EncryptX text cipher over standard input.
#include <CLI/CLI.hpp>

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

// The key never comes from the command line, where other users can read it:
// it is the first line of --key-file, or else the variable ORVALISX_KEY.
std::string read_key(const CipherOptions& options, std::istream& standard_input) {
  std::string key;
  if (!options.key_file.empty()) {
    if (options.key_file == "-") throw InputError("--key-file: standard input carries the text, not the key");
    Input input(options.key_file, standard_input);
    std::getline(input.stream(), key);
    if (!key.empty() && key.back() == '\r') key.pop_back();
  } else if (const char* variable = std::getenv("ORVALISX_KEY")) {
    key = variable;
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
