#pragma once
// The user-interface object model: canvases, buttons, text labels, images and
// canvas groups. The renderer draws them; tests and scripted clicks use their state.
#include <functional>
#include <string>
#include <vector>

#include "platform/base/application.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/wired_event.h"

namespace platform {

class ComponentRegistry;

// How a canvas's 1920x1080 layout scales to a window of another shape.
enum class ScreenMatchMode {
    MatchWidthOrHeight,  // by matchWidthOrHeight below
    Expand,              // the whole reference layout fits: a narrower screen gains height, a wider one width
};

// A root of UI drawn over the 3D view. Its layout is authored for a 1920x1080 screen and
// scaled to the window (see layout.h); canvases draw in increasing sortingOrder.
class Canvas : public Component {
public:
    static constexpr std::string_view TypeName = "Canvas";
    static void Reflect(TypeBuilder<Canvas>& type);
    // The display keeps the list of canvases it lays out between changes.
    void OnEnable() override;
    void OnDisable() override;
    int sortingOrder = 0;
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // 0 follows the window's width, 1 its height; between, a geometric blend of the two.
    float matchWidthOrHeight = 0.5f;
};

// Keeps its object's subtree inside the screen's safe area (Application::safeInsets): on a
// canvas, or on an object that fills the canvas, it shrinks that rect by the insets, so
// everything anchored to an edge stays clear of a notch.
class SafeArea : public Component {
public:
    static constexpr std::string_view TypeName = "SafeArea";
    static void Reflect(TypeBuilder<SafeArea>&) {}
    ScreenInsets insets() const;
};

// Draws its object's own images over the whole screen, the parts a SafeArea above keeps clear
// included, while its children still keep to the safe area: the dim behind a window reaches
// into the notch and the rounded corners like the rest of the screen.
class FullScreen : public Component {
public:
    static constexpr std::string_view TypeName = "FullScreen";
    static void Reflect(TypeBuilder<FullScreen>&) {}
};

// Opacity and input blocking for a subtree.
class CanvasGroup : public Component {
public:
    static constexpr std::string_view TypeName = "CanvasGroup";
    static void Reflect(TypeBuilder<CanvasGroup>& type);
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Product of the alphas of the enabled groups above `object`, and whether they let input through.
float EffectiveAlpha(const GameObject& object);
bool GroupsAllowInput(const GameObject& object);

class EventSystem;

class Button : public Component {
public:
    static constexpr std::string_view TypeName = "Button";
    static void Reflect(TypeBuilder<Button>& type);

    bool interactable = true;
    WiredEvent onClick;  // bound in scene data; runs before listeners added by code
    std::string clickSound = "synth:click";  // heard at each press, in the UI group; "" for none

    bool IsInteractable() const;
    void AddListener(std::function<void()> listener) { _listeners.push_back(std::move(listener)); }
    std::size_t listenerCount() const { return _listeners.size(); }
    // A press by a player, a touch or a script: ignored unless the button can take it.
    bool Press();
    // Held down by a pointer that is still over it: draw the pressed look.
    bool pressed() const { return _pressed; }

private:
    friend class EventSystem;
    std::vector<std::function<void()>> _listeners;
    bool _pressed = false;
};

// Pointer notifications for its object, bound in scene data (on-screen pedals hold while a
// finger stays down). Like a button, it takes the presses of the objects under it.
class EventTrigger : public Component {
public:
    static constexpr std::string_view TypeName = "EventTrigger";
    static void Reflect(TypeBuilder<EventTrigger>& type);
    WiredEvent onPointerDown;
    WiredEvent onPointerUp;  // sent to the object that took the down, wherever the pointer is
    WiredEvent onPointerEnter;
    WiredEvent onPointerExit;
};

enum class TextAlignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Component {
public:
    static constexpr std::string_view TypeName = "Text";
    static void Reflect(TypeBuilder<Text>& type);
    std::string text;
    float fontSize = 36.0f;
    Color color{1.0f};
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool wrap = true;
    bool bold = false;
    bool raycastTarget = true;
};

enum class FillMethod { None, Radial, Horizontal };

class Image : public Component {
public:
    static constexpr std::string_view TypeName = "Image";
    static void Reflect(TypeBuilder<Image>& type);
    std::string sprite;  // "shape:roundedBox", "shape:star", or a PNG under assets/sprites
    Color color{1.0f};
    FillMethod fillMethod = FillMethod::None;
    float fill = 1.0f;  // 0..1, used by fill methods
    // The sprite slides by this share of the image's size and wraps round: 0.25 shows its
    // right three quarters first, then the left quarter.
    Vec2 textureOffset{0.0f};
    bool raycastTarget = true;
};

void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace platform

template <>
struct platform::EnumNames<platform::TextAlignment> {
    static constexpr std::array values{
        std::pair{std::string_view{"UpperLeft"}, TextAlignment::UpperLeft},
        std::pair{std::string_view{"UpperCenter"}, TextAlignment::UpperCenter},
        std::pair{std::string_view{"UpperRight"}, TextAlignment::UpperRight},
        std::pair{std::string_view{"MiddleLeft"}, TextAlignment::MiddleLeft},
        std::pair{std::string_view{"MiddleCenter"}, TextAlignment::MiddleCenter},
        std::pair{std::string_view{"MiddleRight"}, TextAlignment::MiddleRight},
        std::pair{std::string_view{"LowerLeft"}, TextAlignment::LowerLeft},
        std::pair{std::string_view{"LowerCenter"}, TextAlignment::LowerCenter},
        std::pair{std::string_view{"LowerRight"}, TextAlignment::LowerRight},
    };
};

template <>
struct platform::EnumNames<platform::ScreenMatchMode> {
    static constexpr std::array values{
        std::pair{std::string_view{"MatchWidthOrHeight"}, ScreenMatchMode::MatchWidthOrHeight},
        std::pair{std::string_view{"Expand"}, ScreenMatchMode::Expand},
    };
};

template <>
struct platform::EnumNames<platform::FillMethod> {
    static constexpr std::array values{
        std::pair{std::string_view{"None"}, FillMethod::None},
        std::pair{std::string_view{"Radial"}, FillMethod::Radial},
        std::pair{std::string_view{"Horizontal"}, FillMethod::Horizontal},
    };
};
