// Times what a user sees on an X display, for a bare Qt window and for the
// editor in interleaved rounds: from starting the program to its first
// frame (the window mapped and nine tenths of it drawn), and from the
// release of a synthetic click (XTest) to the clicked square reaching the
// screen. Frames are seen through XDamage on the root window, so the X
// server's work counts as it does for the user. Prints each round, the
// medians and the median of the rounds' ratios; it never judges a time.
//   kavrelfont_framebench ROUNDS CLICKS -- BARE [ARGS] -- EDITOR [ARGS]
// DISPLAY names a server without a window manager (bench/x11/framebench.sh
// starts one). The click lands at (136, 284) of the 412 x 473 client area,
// a pixel of the editor grid in the 8 x 16 layout: the editor writes into
// its image there, so give it a copy.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Command = std::vector<std::string>;

constexpr int ClientWidth = 412;
constexpr int ClientHeight = 473;
constexpr int ClickX = 136;
constexpr int ClickY = 284;
constexpr auto StartLimit = std::chrono::seconds(30);
constexpr auto ClickLimit = std::chrono::seconds(5);

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Area {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    bool Contains(int x, int y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
    long Overlap(const Area& other) const
    {
        const long width = std::min(X + Width, other.X + other.Width) - std::max(X, other.X);
        const long height = std::min(Y + Height, other.Y + other.Height) - std::max(Y, other.Y);
        return width > 0 && height > 0 ? width * height : 0;
    }
};

// The display, with map notices and every damaged rectangle of the screen
// (named so because Xlib has a Screen of its own).
class XScreen {
public:
    XScreen()
        : m_display(XOpenDisplay(nullptr))
    {
        int error = 0;
        if (!m_display || !XDamageQueryExtension(m_display, &m_damageEvent, &error))
            return;
        int event = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor))
            return;
        const Window root = DefaultRootWindow(m_display);
        XSelectInput(m_display, root, SubstructureNotifyMask);
        XDamageCreate(m_display, root, XDamageReportRawRectangles);
        XSync(m_display, False);
        m_ready = true;
    }
    ~XScreen()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool Ready() const { return m_ready; }
    Display* X() const { return m_display; }

    // The next event before the deadline.
    bool Next(XEvent& event, Clock::time_point deadline)
    {
        while (!XPending(m_display)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left));
        }
        XNextEvent(m_display, &event);
        return true;
    }

    std::optional<Area> Damaged(const XEvent& event) const
    {
        if (event.type != m_damageEvent + XDamageNotify)
            return std::nullopt;
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        return Area{damage.area.x, damage.area.y, damage.area.width, damage.area.height};
    }

    // Lets the programs finish what they do, dropping what it shows.
    void Settle(std::chrono::milliseconds time)
    {
        const Clock::time_point until = Clock::now() + time;
        XEvent event;
        while (Next(event, until)) {
        }
    }

private:
    Display* m_display;
    int m_damageEvent = 0;
    bool m_ready = false;
};

pid_t Start(const Command& command)
{
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> arguments;
        for (const std::string& word : command)
            arguments.push_back(const_cast<char*>(word.c_str()));
        arguments.push_back(nullptr);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    return child;
}

void Stop(pid_t child)
{
    kill(child, SIGTERM);
    const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
    while (waitpid(child, nullptr, WNOHANG) == 0) {
        if (Clock::now() > until) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return;
        }
        usleep(10000);
    }
}

struct Shown {
    double Milliseconds = 0;
    Area Window;
};

// The first frame: a top-level window mapped, then nine tenths of it drawn.
std::optional<Shown> FirstFrame(XScreen& screen, Clock::time_point started)
{
    std::optional<Area> window;
    long drawn = 0;
    XEvent event;
    while (screen.Next(event, started + StartLimit)) {
        if (event.type == MapNotify && !event.xmap.override_redirect) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(screen.X(), event.xmap.window, &attributes)) {
                window = Area{attributes.x, attributes.y, attributes.width, attributes.height};
                drawn = 0;
            }
        } else if (const std::optional<Area> damaged = screen.Damaged(event); damaged && window) {
            drawn += window->Overlap(*damaged);
            if (drawn * 10 >= 9L * window->Width * window->Height)
                return Shown{MillisecondsSince(started), *window};
        }
    }
    return std::nullopt;
}

// From the button's release to the first damage over the clicked point.
std::optional<double> ClickToScreen(XScreen& screen, int x, int y)
{
    Display* display = screen.X();
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    screen.Settle(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    screen.Settle(std::chrono::milliseconds(50));
    const Clock::time_point released = Clock::now();
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    XEvent event;
    while (screen.Next(event, released + ClickLimit)) {
        if (const std::optional<Area> damaged = screen.Damaged(event); damaged && damaged->Contains(x, y)) {
            const double milliseconds = MillisecondsSince(released);
            // The write and whatever else the click redraws finish before the next one.
            screen.Settle(std::chrono::milliseconds(150));
            return milliseconds;
        }
    }
    return std::nullopt;
}

struct Run {
    double FirstFrame = 0;
    double Click = 0;
};

std::optional<Run> Measure(XScreen& screen, const Command& command, int clicks)
{
    screen.Settle(std::chrono::milliseconds(100));
    const Clock::time_point started = Clock::now();
    const pid_t child = Start(command);
    if (child < 0)
        return std::nullopt;
    const std::optional<Shown> shown = FirstFrame(screen, started);
    std::vector<double> times;
    if (shown) {
        screen.Settle(std::chrono::milliseconds(300));
        // The client area lies between the menu bar and the status line, of
        // about the same height.
        const int top = shown->Window.Y + (shown->Window.Height - ClientHeight) / 2;
        const int left = shown->Window.X + (shown->Window.Width - ClientWidth) / 2;
        for (int click = 0; click < clicks; ++click) {
            const std::optional<double> time = ClickToScreen(screen, left + ClickX, top + ClickY);
            if (!time)
                break;
            times.push_back(*time);
        }
    }
    Stop(child);
    if (!shown || static_cast<int>(times.size()) != clicks)
        return std::nullopt;
    return Run{shown->Milliseconds, Median(times)};
}

bool ReadCommands(int argc, char* argv[], Command& bare, Command& editor)
{
    Command* filling = nullptr;
    for (int index = 3; index < argc; ++index) {
        const std::string word = argv[index];
        if (word == "--")
            filling = filling ? &editor : &bare;
        else if (filling)
            filling->push_back(word);
        else
            return false;
    }
    return !bare.empty() && !editor.empty();
}

void Report(const char* what, const std::vector<Run>& bare, const std::vector<Run>& editor, double Run::*field)
{
    std::vector<double> bareTimes;
    std::vector<double> editorTimes;
    std::vector<double> ratios;
    for (std::size_t round = 0; round < bare.size(); ++round) {
        bareTimes.push_back(bare[round].*field);
        editorTimes.push_back(editor[round].*field);
        ratios.push_back(editor[round].*field / bare[round].*field);
    }
    std::printf("%s: bare Qt %.2f ms, kavrelfont %.2f ms (medians of %zu rounds), ratio %.2f (median of the rounds' ratios)\n",
                what, Median(bareTimes), Median(editorTimes), bare.size(), Median(ratios));
}

} // namespace

int main(int argc, char* argv[])
{
    Command bare;
    Command editor;
    const int rounds = argc > 2 ? std::atoi(argv[1]) : 0;
    const int clicks = argc > 2 ? std::atoi(argv[2]) : 0;
    if (rounds < 1 || clicks < 1 || !ReadCommands(argc, argv, bare, editor)) {
        std::fprintf(stderr, "usage: %s ROUNDS CLICKS -- BARE [ARGS] -- EDITOR [ARGS]\n", argv[0]);
        return 2;
    }
    XScreen screen;
    if (!screen.Ready()) {
        std::fprintf(stderr, "%s: no X display with the DAMAGE and XTEST extensions\n", argv[0]);
        return 1;
    }
    // Once each first, so both start with their files in the page cache.
    for (const Command* command : {&bare, &editor}) {
        if (!Measure(screen, *command, 1)) {
            std::fprintf(stderr, "%s: %s showed no window or no click within the time\n", argv[0], (*command)[0].c_str());
            return 1;
        }
    }
    std::vector<Run> bareRuns;
    std::vector<Run> editorRuns;
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, each first in every other round.
        const bool bareFirst = round % 2 == 0;
        std::optional<Run> runs[2];
        for (int turn = 0; turn < 2; ++turn) {
            const bool isBare = (turn == 0) == bareFirst;
            runs[isBare ? 0 : 1] = Measure(screen, isBare ? bare : editor, clicks);
            if (!runs[isBare ? 0 : 1]) {
                std::fprintf(stderr, "%s: %s failed in round %d\n", argv[0], (isBare ? bare : editor)[0].c_str(), round + 1);
                return 1;
            }
        }
        bareRuns.push_back(*runs[0]);
        editorRuns.push_back(*runs[1]);
        std::printf("round %2d: first frame bare %.2f ms, kavrelfont %.2f ms; click to screen bare %.2f ms, kavrelfont %.2f ms\n",
                    round + 1, runs[0]->FirstFrame, runs[1]->FirstFrame, runs[0]->Click, runs[1]->Click);
        std::fflush(stdout);
    }
    Report("start to first frame", bareRuns, editorRuns, &Run::FirstFrame);
    Report("pixel click to screen", bareRuns, editorRuns, &Run::Click);
    return 0;
}
