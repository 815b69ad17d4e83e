// dcserver: the project's own data centre for trying and testing the link. Serves on 127.0.0.1
// only; state lives in the data directory. See docs/protocol.md.
#include <CLI/CLI.hpp>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "tools/dcserver/server_core.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
  g_stop = 1;
}

// A secret is read from standard input (first line), never from the command line.
std::string readSecret() {
  std::string line;
  std::getline(std::cin, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"The project's data centre: speaks the link protocol on 127.0.0.1"};
  app.set_version_flag("-V,--version", std::string("dcserver (Korvalin) ") + KV_VERSION);
  kv::dcserver::ServerOptions options;
  std::string dataDir;
  size_t maxUploadMb = 256;
  app.add_option("--data", dataDir, "Data directory (mailboxes, books, uploads, messages)")
      ->required();
  app.add_option("--port", options.port, "Port on 127.0.0.1; 0 picks a free one")
      ->check(CLI::Range(0, 65535));
  app.add_option("--idle-exit", options.idleExitSeconds,
                 "Stop after this many seconds without a request (0: never)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--fail", options.faults,
                 "Fail an operation: OPERATION=ACTION (ACTION a result code, close, stall, "
                 "oversize or garbage)");
  app.add_option("--max-upload-mb", maxUploadMb, "Largest upload accepted, in MiB")
      ->check(CLI::PositiveNumber);
  app.add_option("--stall-seconds", options.stallSeconds,
                 "How long a stall fault holds its answer at most")
      ->check(CLI::PositiveNumber);

  app.add_option("--cert", options.certFile,
                 "Serve https with this certificate chain (PEM); needs --key")
      ->check(CLI::ExistingFile);
  app.add_option("--key", options.keyFile, "The certificate's private key (PEM)")
      ->check(CLI::ExistingFile);

  auto* addMailbox = app.add_subcommand(
      "add-mailbox", "Create or reset a mailbox; its password is read from standard input");
  std::string mailboxId;
  bool notCommissioned = false;
  addMailbox->add_option("id", mailboxId, "Mailbox id")->required();
  addMailbox->add_flag("--not-commissioned", notCommissioned,
                       "The station must commission before using it");
  auto* commission = app.add_subcommand("set-commission-password",
                                        "Set the commissioning password, read from standard input");
  auto* addMessage = app.add_subcommand("add-message", "Queue a message for a mailbox");
  std::string messageBox;
  std::string messageType;
  std::string messageFile;
  addMessage->add_option("mailbox", messageBox, "Mailbox id")->required();
  addMessage->add_option("type", messageType, "Two-digit message type (52, 57, ...)")->required();
  addMessage->add_option("file", messageFile, "File holding the message content")
      ->required()
      ->check(CLI::ExistingFile);
  CLI11_PARSE(app, argc, argv);

  options.dataDir = dataDir;
  options.maxUploadBytes = maxUploadMb << 20;
  options.logSink = [](const std::string& line) { std::cerr << line << std::endl; };
  kv::dcserver::ServerCore core(options);
  std::string error;

  if (*addMailbox) {
    if (!core.addMailbox(mailboxId, readSecret(), !notCommissioned, error)) {
      std::cerr << "dcserver: " << error << std::endl;
      return 1;
    }
    return 0;
  }
  if (*commission) {
    if (!core.setCommissionPassword(readSecret(), error)) {
      std::cerr << "dcserver: " << error << std::endl;
      return 1;
    }
    return 0;
  }
  if (*addMessage) {
    std::ifstream in(messageFile, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!core.addMessage(messageBox, messageType, content.str(), error)) {
      std::cerr << "dcserver: " << error << std::endl;
      return 1;
    }
    return 0;
  }

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  if (!core.start(error)) {
    std::cerr << "dcserver: " << error << std::endl;
    return 1;
  }
  std::cout << "listening 127.0.0.1:" << core.port() << std::endl;
  while (core.running()) {
    if (g_stop) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  core.stop();
  return 0;
}
