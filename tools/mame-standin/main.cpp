// A stand-in for the emulator, for tests and the demo. Without a version.txt
// beside it, it speaks the old command dialect: "-listfull -sortname" and
// "-listgames -sortname" print the game lists from the catalogue file beside
// it. With one, it speaks today's: -version, -help, -showusage, -listxml and
// -verifyroms, and it rejects the old options as today's emulator does. Either
// way a game start checks its arguments and appends them to the log file
// beside it.
//
// catalogue.tsv: name, year, maker, title and, optionally, flags separated by
// commas: clone=<parent>, status=<good|imperfect|preliminary>, coins=<n>, bios,
// mechanical, norom (no files to load), missing (its files are missing: a
// start fails as today's emulator's does, and a check does not report it),
// bad (a check finds one of its files missing), softlist=<list>[:compatible]
// (several joined by '+': the software lists it names) and slot=<brief>:<interface>
// (its media slots, joined by '+').
//
// Today's dialect also answers -showconfig (rompath "roms", snapshot_directory
// "snap", hashpath: the first line of hashpath.txt beside it, else its "hash" folder) and -listsoftware <system>
// (the system's lists from its "hash" folder, whatever the hashpath says). A
// software start (the software's name after the system, or -<slot>
// <list>:<software>) is logged, then fails as a missing dump does unless
// roms/<list>/<software>.zip beside it is not empty.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Game {
    std::string name, year, maker, title, flags;

    bool has(const std::string &flag) const { return ("," + flags + ",").find("," + flag + ",") != std::string::npos; }
    std::string value(const std::string &key) const
    {
        const std::string all = "," + flags + ",";
        const size_t at = all.find("," + key + "=");
        if (at == std::string::npos)
            return {};
        const size_t start = at + key.size() + 2;
        return all.substr(start, all.find(',', start) - start);
    }
};

std::string ownFolder()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// catalogue.tsv: name, year, maker and title separated by tabs; '#' starts a comment.
bool readCatalogue(const std::string &path, std::vector<Game> *games)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        if (fields.size() != 4 && fields.size() != 5)
            continue;
        games->push_back({fields[0], fields[1], fields[2], fields[3], fields.size() == 5 ? fields[4] : ""});
    }
    std::sort(games->begin(), games->end(), [](const Game &a, const Game &b) { return a.name < b.name; });
    return true;
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The lists a game names, without ":compatible".
std::vector<std::string> softwareLists(const Game &g)
{
    std::vector<std::string> lists;
    for (const std::string &list : split(g.value("softlist"), '+'))
        lists.push_back(list.substr(0, list.find(':')));
    return lists;
}

// -listsoftware <system>: its lists from the hash folder beside the program,
// each without its XML declaration and document type.
int listSoftware(const std::vector<Game> &games, const std::string &folder, const std::string &system)
{
    const auto game = std::find_if(games.begin(), games.end(), [&](const Game &g) { return g.name == system; });
    if (game == games.end()) {
        std::cerr << "No matching systems found for '" << system << "'\n";
        return 5;
    }
    std::cout << "<?xml version=\"1.0\"?>\n<softwarelists>\n";
    for (const std::string &list : softwareLists(*game)) {
        std::string text = fileText(folder + "/hash/" + list + ".xml");
        const size_t start = text.find("<softwarelist");
        if (start != std::string::npos)
            std::cout << text.substr(start) << "\n";
    }
    std::cout << "</softwarelists>\n";
    return 0;
}

std::string padded(const std::string &text, size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

int usage(const std::string &what)
{
    std::cerr << "mame (stand-in): " << what << "\n";
    return 2;
}

std::string xmlEscaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

void listXml(const std::vector<Game> &games, const std::string &version)
{
    std::cout << "<?xml version=\"1.0\"?>\n<mame build=\"" << xmlEscaped(version) << "\" debug=\"no\" mameconfig=\"10\">\n";
    // A device, which a front end must not list.
    std::cout << "\t<machine name=\"z80\" sourcefile=\"devices/cpu/z80.cpp\" isdevice=\"yes\" runnable=\"no\">\n"
                 "\t\t<description>Zilog Z80</description>\n\t</machine>\n";
    for (const Game &g : games) {
        std::cout << "\t<machine name=\"" << xmlEscaped(g.name) << "\" sourcefile=\"standin.cpp\"";
        if (g.has("bios"))
            std::cout << " isbios=\"yes\"";
        if (g.has("mechanical"))
            std::cout << " ismechanical=\"yes\"";
        const std::string parent = g.value("clone");
        if (!parent.empty())
            std::cout << " cloneof=\"" << xmlEscaped(parent) << "\" romof=\"" << xmlEscaped(parent) << "\"";
        std::cout << ">\n\t\t<description>" << xmlEscaped(g.title) << "</description>\n"
                  << "\t\t<year>" << xmlEscaped(g.year) << "</year>\n"
                  << "\t\t<manufacturer>" << xmlEscaped(g.maker) << "</manufacturer>\n";
        if (!g.has("norom"))
            std::cout << "\t\t<rom name=\"" << xmlEscaped(g.name) << ".1\" size=\"4096\" crc=\"00000000\"/>\n";
        if (!g.value("coins").empty())
            std::cout << "\t\t<input players=\"2\" coins=\"" << xmlEscaped(g.value("coins")) << "\"/>\n";
        const std::string status = g.value("status").empty() ? "good" : g.value("status");
        std::cout << "\t\t<driver status=\"" << status << "\" emulation=\"" << status << "\"/>\n";
        for (const std::string &slot : split(g.value("slot"), '+')) {
            const size_t colon = slot.find(':');
            std::cout << "\t\t<device type=\"cartridge\" tag=\"slot_" << xmlEscaped(slot.substr(0, colon))
                      << "\" interface=\"" << xmlEscaped(colon == std::string::npos ? "" : slot.substr(colon + 1))
                      << "\">\n\t\t\t<instance name=\"cartridge\" briefname=\"" << xmlEscaped(slot.substr(0, colon))
                      << "\"/>\n\t\t</device>\n";
        }
        for (const std::string &list : split(g.value("softlist"), '+')) {
            const size_t colon = list.find(':');
            std::cout << "\t\t<softwarelist tag=\"" << xmlEscaped(list.substr(0, colon)) << "_list\" name=\""
                      << xmlEscaped(list.substr(0, colon)) << "\" status=\""
                      << (colon == std::string::npos ? "original" : "compatible") << "\"/>\n";
        }
        std::cout << "\t</machine>\n";
    }
    std::cout << "</mame>\n";
}

// -verifyroms [-rompath <folder>] [<name> ...] as today's emulator answers it:
// a line per set it finds files of (none for a set it finds nothing of), the
// count on standard output when every set found is right, else on the error
// output with status 2.
int verifyRoms(const std::vector<Game> &games, const std::vector<std::string> &args)
{
    std::vector<std::string> names;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-rompath") {
            if (++i >= args.size())
                return usage("-rompath needs a folder");
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::cerr << "Error: unknown option: " << args[i] << "\n";
            return 6;
        } else {
            names.push_back(args[i]);
        }
    }
    int matched = 0, good = 0, bad = 0;
    for (const Game &g : games) {
        if (!names.empty() && std::find(names.begin(), names.end(), g.name) == names.end())
            continue;
        ++matched;
        if (g.has("missing"))
            continue;
        const std::string parent = g.value("clone");
        const std::string set = "romset " + g.name + (parent.empty() ? "" : " [" + parent + "]");
        if (g.has("bad")) {
            std::cout << padded(g.name, 12) << ": " << g.name << ".1 (4096 bytes) - NOT FOUND\n"
                      << set << " is bad\n";
            ++bad;
        } else {
            std::cout << set << (g.has("norom") ? " is best available\n" : " is good\n");
            ++good;
        }
    }
    const std::string pattern = names.empty() ? "*" : names[0];
    if (matched == 0) {
        std::cerr << "No matching systems found for '" << pattern << "'\n";
        return 5;
    }
    if (good + bad == 0) {
        std::cerr << "romset \"" << pattern << "\" not found!\n";
        return 2;
    }
    std::cout.flush();
    (bad ? std::cerr : std::cout) << (good + bad) << " romsets found, " << good << " were OK.\n";
    return bad ? 2 : 0;
}

// Listed by -showusage under their own names; a boolean also takes "-no" before it.
const std::set<std::string> currentSwitches = {"autoframeskip", "switchres", "mouse", "joystick", "window"};
const std::set<std::string> currentPaths = {"-rompath", "-samplepath", "-snapshot_directory"};

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string folder = ownFolder();
    std::vector<Game> games;
    if (!readCatalogue(folder + "/catalogue.tsv", &games))
        return usage("no catalogue.tsv beside the program");

    std::string version;
    {
        std::ifstream in(folder + "/version.txt");
        std::getline(in, version);
    }
    if (!version.empty()) {
        if (args == std::vector<std::string>{"-version"}) {
            std::cout << version;
            return 0;
        }
        if (args == std::vector<std::string>{"-help"}) {
            std::cout << "MAME v" << version << "\nCopyright MAMEdev and contributors\n";
            return 0;
        }
        if (args == std::vector<std::string>{"-showusage"}) {
            std::cout << "Usage:  mame [machine] [media] [software] [options]\n\nOptions:\n\n#\n# CORE OPTIONS\n#\n";
            for (const std::string &o : currentPaths)
                std::cout << o << "             a path\n";
            for (const std::string &o : currentSwitches)
                std::cout << '-' << o << "             a switch\n";
            return 0;
        }
        if (args == std::vector<std::string>{"-listxml"}) {
            listXml(games, version);
            return 0;
        }
        if (!args.empty() && args[0] == "-verifyroms")
            return verifyRoms(games, args);
        if (args == std::vector<std::string>{"-showconfig"}) {
            std::string hashPath;
            std::ifstream in(folder + "/hashpath.txt");
            if (!std::getline(in, hashPath))
                hashPath = folder + "/hash";
            std::cout << "#\n# CORE SEARCH PATH OPTIONS\n#\nhomepath                  .\nrompath                   roms\n"
                      << "hashpath                  " << hashPath << "\nsamplepath                samples\n"
                      << "snapshot_directory        snap\nsnapname                  %g/%i\n";
            return 0;
        }
        if (args.size() == 2 && args[0] == "-listsoftware")
            return listSoftware(games, folder, args[1]);
    }

    if (!version.empty() && !args.empty() && args[0][0] == '-') {
        for (const std::string &a : args) {
            if (a == "-sortname" || a == "-listgames") {
                std::cerr << "Error: unknown option: " << a << "\n";
                return 6;
            }
        }
    }
    if (args == std::vector<std::string>{"-listfull", "-sortname"}) {
        std::cout << "Name:     Description:\n";
        for (const Game &g : games)
            std::cout << padded(g.name, 10) << '"' << g.title << "\"\n";
        return 0;
    }
    if (args == std::vector<std::string>{"-listgames", "-sortname"}) {
        for (const Game &g : games)
            std::cout << padded(g.year, 5) << padded(g.maker, 36) << ' ' << g.title << "\n";
        return 0;
    }
    if (args.empty() || args[0].empty() || args[0][0] == '-')
        return usage("unknown command; expected -listfull, -listgames or a game name");

    const std::string &name = args[0];
    const auto game = std::find_if(games.begin(), games.end(), [&](const Game &g) { return g.name == name; });
    if (game == games.end()) {
        std::cerr << "mame (stand-in): unknown game \"" << name << "\"\n";
        return 1;
    }
    if (!version.empty()) {
        const std::vector<std::string> lists = softwareLists(*game);
        const std::vector<std::string> slots = split(game->value("slot"), '+');
        std::string software;
        for (size_t i = 1; i < args.size(); ++i) {
            const bool slot = std::any_of(slots.begin(), slots.end(), [&](const std::string &s) {
                return "-" + s.substr(0, s.find(':')) == args[i];
            });
            if (i == 1 && !lists.empty() && !args[i].empty() && args[i][0] != '-') {
                software = args[i];
            } else if (slot) {
                if (++i >= args.size())
                    return usage(args[i - 1] + " needs a software");
                software = args[i];
            } else if (currentPaths.count(args[i])) {
                if (++i >= args.size())
                    return usage(args[i - 1] + " needs a folder");
            } else if (args[i].size() < 2
                       || !(currentSwitches.count(args[i].substr(1))
                            || (args[i].rfind("-no", 0) == 0 && currentSwitches.count(args[i].substr(3))))) {
                std::cerr << "Error: unknown option: " << args[i] << "\n";
                return 6;
            }
        }
        std::ofstream log(folder + "/mame-standin.log", std::ios::app);
        for (size_t i = 0; i < args.size(); ++i)
            log << (i ? "\t" : "") << args[i];
        log << "\n";
        log.close();
        if (!software.empty()) {
            // "list:software[:part]" or the software's name alone.
            const std::vector<std::string> pieces = split(software, ':');
            const std::string wanted = pieces.size() >= 2 ? pieces[1] : pieces[0];
            bool known = false;
            for (const std::string &list : lists)
                known = known || fileText(folder + "/hash/" + list + ".xml").find("<software name=\"" + wanted + "\"") != std::string::npos;
            if (!known) {
                std::cerr << "Error: unknown software \"" << software << "\"\n";
                return 1;
            }
            for (const std::string &list : lists) {
                if (!fileText(folder + "/roms/" + list + "/" + wanted + ".zip").empty()) {
                    std::cout << "Starting " << wanted << "\n";
                    return 0;
                }
            }
            std::cerr << wanted << ".bin NOT FOUND (tried in " << wanted << ")\n"
                      << "Fatal error: Required files are missing, the machine cannot be run.\n";
            return 2;
        }
        if (game->has("missing")) {
            std::cerr << name << ".1 NOT FOUND (tried in " << name << ")\n"
                      << "Fatal error: Required files are missing, the machine cannot be run.\n";
            return 2;
        }
        std::cout << "Starting " << name << "\n";
        return 0;
    }
    static const std::set<std::string> flags = {"-afs", "-notb", "-nodd", "-nosl", "-noswitchres",
                                                "-noswitchbpp", "-hws", "-mouse", "-joy"};
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-rp" || args[i] == "-sp") {
            if (++i >= args.size())
                return usage(args[i - 1] + " needs a folder");
        } else if (!flags.count(args[i])) {
            return usage("unknown option " + args[i]);
        }
    }

    std::ofstream log(folder + "/mame-standin.log", std::ios::app);
    for (size_t i = 0; i < args.size(); ++i)
        log << (i ? "\t" : "") << args[i];
    log << "\n";
    std::cout << "Starting " << name << "\n";
    return 0;
}
