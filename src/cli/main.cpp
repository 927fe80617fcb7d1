#include <cstring>
#include <iostream>
#include <string>

// The headless front door; its subcommands arrive with the data core.
int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "brivano_export 0.9.7\n";
        return 0;
    }
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << "usage: brivano_export [-h] [--version]\n";
        return 0;
    }
    std::cerr << "usage: brivano_export [-h] [--version]\nbrivano_export: Fehler: kein Befehl angegeben\n";
    return 2;
}
