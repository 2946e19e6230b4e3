#pragma once

#include <string>
#include <vector>

namespace WindowTest {

// A decoded PNG, rows from the top, RGBA.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    bool Load(const std::string& path, std::string& error);
    const unsigned char* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    // The mean colour of a box (pixels from the top left), 0..255 per channel.
    std::vector<double> Mean(int x, int y, int w, int h) const;
    // Pixels in a box whose colour differs from `rgb` by more than `tolerance` on some channel.
    int CountUnlike(int x, int y, int w, int h, const std::vector<double>& rgb, int tolerance) const;
    // Distinct colours (of the upper 5 bits per channel) in the whole picture.
    int DistinctColours() const;
};

// A box given in pixels of a 1280x720 picture, from the top left.
struct Box {
    int x, y, w, h;
};
// A rect of a 1920x1080 canvas at anchoredPosition (cx, cy) from the screen's centre and of size (w, h) reference
// units, as pixels of a 1280x720 picture (scale 2/3).
Box Centred(float cx, float cy, float w, float h);

// Not nearly one colour, not black.
void ExpectNotBlankOrBlack(const Picture& picture);
// The login screen at 1280x720: the panel over the backdrop, its title, the guest button and its label.
void ExpectLoginScreen(const Picture& picture);

// Puts input into SDL's event queue as a person at the window would make it (positions in window points from the
// top left).
void PushMouse(int x, int y, bool pressed);
void PushKey(int scancode, bool pressed);
void PushWindowEvent(int windowEvent);

// Where the tests write their pictures and sound.
std::string OutputPath(const std::string& name);

// Runs the built game with these arguments, its output going to the log file `logName` beside the pictures;
// its exit code. `environment` goes in front of the command (an `env ...` call).
int RunGame(const std::string& arguments, const std::string& logName, const std::string& environment = "");
// The text of a file.
std::string ReadText(const std::string& path);

}  // namespace WindowTest
