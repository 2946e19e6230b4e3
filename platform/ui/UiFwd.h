/*
 * Declares the UI's types by name alone, so headers that only hold pointers or references to them
 * need not include their definitions.
 */
#pragma once

namespace Korvel::Platform::Ui {
struct Color;
struct UiRect;
class UiSystem;
class EventSystem;
class RectTransform;
class Canvas;
class CanvasGroup;
class Graphic;
class Image;
class Label;
class Selectable;
class Button;
class Toggle;
class ToggleGroup;
class Slider;
class ScrollRect;
class InputField;
class Dropdown;
class VirtualJoystick;
class LayoutGroup;
class ContentSizeFitter;
class UiDriver;
class TextMeasure;
class SpriteLibrary;
struct PointerEventData;
}  // namespace Korvel::Platform::Ui
