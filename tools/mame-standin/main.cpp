// A stand-in for the emulator, for tests and the demo. It speaks the old command
// dialect: "-listfull -sortname" and "-listgames -sortname" print the game lists
// from the catalogue file beside it, and a game start checks its arguments and
// appends them to the log file beside it.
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
    std::string name, year, maker, title;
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
        if (fields.size() != 4)
            continue;
        games->push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    std::sort(games->begin(), games->end(), [](const Game &a, const Game &b) { return a.name < b.name; });
    return true;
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

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string folder = ownFolder();
    std::vector<Game> games;
    if (!readCatalogue(folder + "/catalogue.tsv", &games))
        return usage("no catalogue.tsv beside the program");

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
    if (std::none_of(games.begin(), games.end(), [&](const Game &g) { return g.name == name; })) {
        std::cerr << "mame (stand-in): unknown game \"" << name << "\"\n";
        return 1;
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
