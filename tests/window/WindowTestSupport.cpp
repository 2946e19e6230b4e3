/*
 * Drives the game and judges what it draws, in two separate ways. RunGame starts the built program
 * as a child process, and its log and screenshot are read back from the output folder with
 * ReadText and Picture. The Push functions instead fill the SDL queue of the test's own process,
 * so they reach a window opened there and not a game started by RunGame. Centred turns canvas
 * layout into pixel boxes, which the Picture methods then sample or count. A Picture must be
 * loaded before it is sampled.
 */
#include "WindowTestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace WindowTest {

// Asks stb_image for 4 channels whatever the file holds, which is what the fixed step of 4 bytes
// in At relies on. On failure `error` is set and `rgba` is left as it was.
bool Picture::Load(const std::string& path, std::string& error) {
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (data == nullptr) {
        // The reason is tested for null because adding a null pointer to a std::string is
        // undefined.
        error = "cannot read '" + path + "': " + (stbi_failure_reason() != nullptr ? stbi_failure_reason() : "?");
        return false;
    }
    rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    return true;
}

// The box is cut off at the right and bottom edges only; x and y must be 0 or more, since At
// checks nothing.
std::vector<double> Picture::Mean(int x, int y, int w, int h) const {
    std::vector<double> sum(3, 0.0);
    int n = 0;
    for (int j = y; j < y + h && j < height; ++j)
        for (int i = x; i < x + w && i < width; ++i) {
            const unsigned char* p = At(i, j);
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++n;
        }
    // A box with no pixels in the picture divides by 1 and gives zeros instead of NaN.
    for (double& s : sum)
        s /= n > 0 ? n : 1;
    return sum;
}

int Picture::CountUnlike(int x, int y, int w, int h, const std::vector<double>& rgb, int tolerance) const {
    int n = 0;
    for (int j = y; j < y + h && j < height; ++j)
        for (int i = x; i < x + w && i < width; ++i) {
            const unsigned char* p = At(i, j);
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - rgb[c]) > tolerance) {
                    // Leaves the channel loop at once so that a pixel counts once, however many
                    // channels differ. A difference equal to the tolerance does not count.
                    ++n;
                    break;
                }
        }
    return n;
}

int Picture::DistinctColours() const {
    std::set<int> seen;
    // Each colour is packed into 15 bits: (255, 0, 8) becomes 31, 0, 1 and so 31745. Writing the
    // bound as i + 3 < size keeps it right for an empty picture, where size - 3 would wrap round.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        seen.insert((rgba[i] >> 3) << 10 | (rgba[i + 1] >> 3) << 5 | (rgba[i + 2] >> 3));
    return static_cast<int>(seen.size());
}

Box Centred(float cx, float cy, float w, float h) {
    // Canvas y grows upwards and picture y downwards, so cy is subtracted. Centred(0, -60, 360,
    // 90) gives x 520, y 370, w 240, h 60.
    const float s = 720.0f / 1080.0f;
    float px = 640 + cx * s - w * s / 2;
    float py = 360 - cy * s - h * s / 2;
    return {static_cast<int>(px), static_cast<int>(py), static_cast<int>(w * s), static_cast<int>(h * s)};
}

void ExpectNotBlankOrBlack(const Picture& p) {
    EXPECT_GT(p.DistinctColours(), 8) << "the picture is nearly one colour";
    auto mean = p.Mean(0, 0, p.width, p.height);
    EXPECT_GT(mean[0] + mean[1] + mean[2], 30.0) << "the picture is black";
}

namespace {
double Difference(const std::vector<double>& a, const std::vector<double>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}
}  // namespace

void ExpectLoginScreen(const Picture& p) {
    ExpectNotBlankOrBlack(p);
    Box panel = Centred(0, 0, 640, 420);
    // Plain panel near its left edge, from about x 456 and y 356: left of the button, which starts
    // at 520, and below the title. It is the reference for the title and button checks.
    auto inside = p.Mean(panel.x + 30, panel.y + panel.h / 2 - 4, 16, 8);
    auto outside = p.Mean(10, 10, 40, 40);
    EXPECT_GT(Difference(inside, outside), 12.0) << "the panel stands out from the backdrop";
    Box title = Centred(0, 120, 560, 80);
    EXPECT_GT(p.CountUnlike(title.x, title.y, title.w, title.h, inside, 60), 300) << "the title is drawn";
    Box button = Centred(0, -60, 360, 90);
    // Taken near the button's left edge, while the label is counted in the middle half of its
    // width, so the text does not tint this sample.
    auto face = p.Mean(button.x + 12, button.y + 20, 8, 8);
    EXPECT_GT(Difference(face, inside), 60.0) << "the button face differs from the panel";
    EXPECT_GT(face[2], face[0] + 60) << "the button is blue";
    EXPECT_GT(p.CountUnlike(button.x + button.w / 4, button.y + 10, button.w / 2, button.h - 20, face, 60), 150)
        << "the button's label is drawn";
}

namespace {
// Events need a window's ID. Without keyboard focus this falls back to ID 1, the number SDL gives
// the first window it creates.
Uint32 FocusedWindow() {
    SDL_Window* w = SDL_GetKeyboardFocus();
    if (w == nullptr)
        w = SDL_GetWindowFromID(1);
    return w != nullptr ? SDL_GetWindowID(w) : 1;
}
}  // namespace

void PushMouse(int x, int y, bool pressed) {
    SDL_Event e{};
    e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = FocusedWindow();
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void PushKey(int scancode, bool pressed) {
    SDL_Event e{};
    e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = FocusedWindow();
    e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    // The key code is looked up from the scancode, so both fields name the same key under the
    // current layout.
    e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    SDL_PushEvent(&e);
}

// Queues only the notice: the real window is not minimised or restored by it.
void PushWindowEvent(int windowEvent) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = FocusedWindow();
    e.window.event = static_cast<Uint8>(windowEvent);
    SDL_PushEvent(&e);
}

std::string OutputPath(const std::string& name) {
    // Creating the folder on each call lets callers write to the path straight away; an existing
    // folder is no error.
    std::filesystem::create_directories(HUSHLING_SHOTS);
    return std::string(HUSHLING_SHOTS) + "/" + name;
}

int RunGame(const std::string& arguments, const std::string& logName, const std::string& environment) {
    // The game's sound goes to a file beside the pictures, not into the working folder; its persistent data (the
    // embedded services' database among it) goes to a fresh folder of the run's own, never the user's.
    const std::string home = OutputPath(logName + ".home");
    // With an error code these calls do not throw, so trouble clearing or making the folder does
    // not end the test here.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::filesystem::create_directories(home, ignored);
    // `arguments` goes in unquoted so that it can hold several options; callers quote paths inside
    // it themselves, as Shot does. `environment` stands after the first env call, so a second env
    // there can still unset variables.
    std::string command = "env SDL_DISKAUDIOFILE='" + OutputPath(logName + ".f32") + "' XDG_DATA_HOME='" + home +
                          "' " + environment + " '" +
                          HUSHLING_PROGRAM + "' --data '" + HUSHLING_REPOSITORY_DATA + "' " + arguments + " > '" +
                          OutputPath(logName) + "' 2>&1";
    int status = std::system(command.c_str());
    // std::system returns a wait status and not the exit code: on Linux an exit with 2 arrives as
    // 512. If the shell did not exit normally the result is -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, so a search in it finds nothing.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace WindowTest
