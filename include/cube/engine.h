/**
 * @file engine.h
 * @brief The cube engine: every command a program uses, in one header.
 *
 * A small 3D engine of commands over one engine state: open a display, add
 * cameras, lights, cube meshes, textures and fonts, place and turn them,
 * play a video clip into a texture, queue texts, render and present. Each
 * object lives in the engine and is named by an ObjectHandle; commands that
 * take a handle find the object by it and return 0 when it names no object
 * of a kind they handle. Nothing throws; creating commands return a handle
 * or 0, the others 1 when they did their work and 0 when they found nothing
 * to work on. docs/engine.md tells how a program is built on it.
 *
 * What it does NOT do: models other than the unit cube, shaders, sound,
 * more than one display, use from more than one thread. Every command runs
 * on the thread that opened the display.
 *
 * Texts given to the engine (window title, queued texts, font names) are
 * Windows-1252, one byte a character, as the engine has always spoken;
 * StatusTextUtf8 gives the status texts as UTF-8.
 *
 * This header includes no platform header and declares nothing that meets
 * the names of X11, SDL, OpenGL or windows.h: include it beside them in any
 * order. It is C as well as C++: it compiles as C99 and as C++11 and later,
 * and the commands have C linkage, so that C programs and other languages'
 * foreign-function interfaces call them by their plain names. C++17 and
 * later also get std::string_view forms of the text commands, which forward
 * to the C ones.
 */
#pragma once

#include <cube/key_codes.h>

#include <stdint.h>

/**
 * Marks what the engine library exports; everything else in it is hidden.
 * On Windows the engine's own build defines CUBE_ENGINE_EXPORTS (the DLL
 * exports the commands) and programs import them from the DLL; a program
 * linked with the engine's objects themselves defines CUBE_ENGINE_STATIC.
 */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(CUBE_ENGINE_STATIC)
#define CUBE_API
#elif defined(CUBE_ENGINE_EXPORTS)
#define CUBE_API __declspec(dllexport)
#else
#define CUBE_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define CUBE_API __attribute__((visibility("default")))
#else
#define CUBE_API
#endif

#if defined(__cplusplus) && (__cplusplus >= 201703L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201703L))
/// Set where the C++ forms of the text commands (std::string_view) are declared: C++17 and later.
#define CUBE_STRING_VIEW 1
#include <string>
#include <string_view>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/// Names an engine object (mesh, camera, light, texture, font): the address
/// of its record; 0 names none. A handle stays valid until the object is
/// removed (RemoveObject) or the display is closed (CloseDisplay); a removed
/// object's handle never names another object while the display is open.
typedef uintptr_t ObjectHandle;

/// Outcome of OpenDisplay; 1 is success. StatusText tells the others.
typedef int32_t StatusCode;

/// The status codes the engine gives.
enum {
    StatusOk = 1,                  ///< success
    StatusNoDirect3D = 2,          ///< the device cannot be made (no GL driver, or the window cannot be opened)
    StatusNoDepthBuffer = 3,       ///< no 16-bit depth buffer, or no input object
    StatusBackBufferFormat = 4,    ///< the back buffer's format is refused
    StatusDisplayAdapter = 5,      ///< the display mode cannot be read
    StatusDirect3DNotReady = 6,    ///< a device is there already, or the graphics object is missing
    StatusNoModeMatch = 7,         ///< full screen: no display mode of that size at 60 Hz
    StatusColourDepth = 8,         ///< the colour depth cannot be set (not given by this engine)
    StatusSoundNotExclusive = 9,   ///< the sound device refused exclusive use (OpenDisplay still succeeds)
    StatusNoDefaultFont = 10,      ///< the display is open but its default font could not be made: no text
    StatusNoVertexProcessing = 11, ///< the device's capabilities cannot be read
    StatusWindowExists = 12,       ///< a display window was opened already
    StatusTextureRefused = 18      ///< the device refused a texture
};

/// The display modes of OpenDisplay.
enum {
    DisplayFullScreen = 0,   ///< full screen at 60 Hz in a display mode of that size
    DisplayCaptionOnly = 1,  ///< a window with a title bar, centred on the screen
    DisplayCaptionMenu = 2,  ///< a window with a title bar, system menu and minimise box, centred
    DisplaySizeable = 3      ///< a sizeable window with every decoration, centred
};

/// The light types of AddLight.
enum {
    LightDirectional = 1,  ///< parallel light along its direction (any type but 2 and 3)
    LightPoint = 2,        ///< light from its position in all directions
    LightSpot = 3          ///< a cone from its position (the engine gives it no cone angles)
};

/// The alignments of QueueTextEx.
enum {
    AlignLeft = 0,    ///< the text starts at x (also any value but 1 and 2)
    AlignRight = 1,   ///< the text ends at x
    AlignCentre = 2   ///< the text is centred on x
};

/// What PollDisplayEvent returns for a close request of the display window.
enum { DisplayCloseRequest = 16 };

/// Never defined: a VideoStream only names an open stream.
struct CubeVideoStream;

/// An open video stream (OpenVideoStream); null names none.
typedef struct CubeVideoStream* VideoStream;

/// @name Display
/// @{

/**
 * Opens the display: a window (or the full screen) with a device to draw
 * into, the keyboard, mouse and joystick, and a default font. Every other
 * command but the video stream commands needs it.
 *
 * @param width  client width in pixels (the back buffer's width)
 * @param height client height in pixels
 * @param depth  colour depth for full screen: 16, or 32 for any other value;
 *               unused for windows
 * @param mode   DisplayFullScreen (also -1 and anything below), DisplayCaptionOnly
 *               (also anything above 3), DisplayCaptionMenu or DisplaySizeable
 * @return StatusOk; StatusNoDefaultFont when the display opened without its
 *         font (texts are then not drawn); another status when no display
 *         was opened (StatusText and GetDisplayErrorText say why), after
 *         which every command returns its "nothing done" result until a
 *         display opens. StatusWindowExists while a display is open.
 */
CUBE_API StatusCode OpenDisplay(int width, int height, int depth, int mode);

/**
 * Closes the display: every object the engine holds (meshes, textures,
 * lights, cameras, fonts, queued texts) is released, then the device, the
 * input devices and the window. Every handle is void afterwards.
 * OpenDisplay may then be called again. Open video streams stay open: they
 * belong to the program until CloseVideoStream.
 *
 * Also releases what a failed OpenDisplay left, so that another OpenDisplay
 * can be tried.
 *
 * @return 1 when an open display was closed, else 0.
 */
CUBE_API int CloseDisplay(void);

/**
 * Sets the display window's title.
 *
 * @param title Windows-1252 text; null counts as empty
 * @return 1 when a display window is open, else 0.
 */
CUBE_API int SetDisplayTitle(const char* title);

/**
 * Names the program to the desktop: the window class on X11 and the app id
 * on Wayland, by which task bars and docks tie the display window to the
 * program's desktop entry (give the entry's file name without ".desktop").
 * Without it the window carries the executable's name. A class the user set
 * in SDL_VIDEO_X11_WMCLASS or SDL_VIDEO_WAYLAND_WMCLASS wins.
 *
 * @param id the name, e.g. "cube-demo"; null or empty is refused
 * @return 1 when the next OpenDisplay will use it; 0 for an empty name or
 *         while a display is open (call it before OpenDisplay).
 */
CUBE_API int SetDisplayAppId(const char* id);

/**
 * Sets the display window's icon, which task bars and window switchers
 * show on X11 (a Wayland desktop shows the icon of the desktop entry that
 * SetDisplayAppId names instead).
 *
 * @param width  icon width in pixels
 * @param height icon height in pixels
 * @param argb   width * height pixels of 32-bit ARGB, top row first; copied
 * @return 1 when a display window is open and the picture is not empty,
 *         else 0.
 */
CUBE_API int SetDisplayIcon(int width, int height, const uint32_t* argb);

/**
 * Shows a message in a box of the window system with an OK button and
 * waits until it is dismissed: for a failure a person must see although
 * nobody reads the program's standard error (a program started from a
 * menu). Nothing is shown without a display to show it on: before
 * OpenDisplay started the window system, after CloseDisplay, or once the
 * display went away.
 *
 * @param title UTF-8 title of the box
 * @param text  UTF-8 message
 * @return 1 when the box was shown, else 0.
 */
CUBE_API int ShowDisplayMessage(const char* title, const char* text);

/**
 * Handles at most one message of the window system and never waits.
 *
 * @return DisplayCloseRequest (16) for a close request of the display window
 *         (its close box, or the window manager's close), and also once
 *         SIGINT, SIGTERM, SIGHUP or SIGQUIT arrived or the display went
 *         away (GetDisplayErrorText); another non-zero number for any
 *         other message; 0 when there was none, and always 0 while no
 *         display was ever opened. The window stays open: ending is the
 *         program's choice.
 */
CUBE_API int PollDisplayEvent(void);

/**
 * After a PresentFrame that failed, asks the window system whether the
 * display window still exists (one round trip); a window closed or
 * destroyed by another program never presents again. Costs nothing while
 * presenting works, so call it once after every PresentFrame.
 *
 * @return 1 while the display is usable; 0 when its window is gone (the
 *         next PollDisplayEvent then reports DisplayCloseRequest and
 *         GetDisplayErrorText says what happened) or no display is open.
 */
CUBE_API int CheckDisplay(void);

/**
 * Why no display could be opened, or why the open one went away, for a
 * person to read (UTF-8).
 *
 * @return the window system's reason; empty while a display is open and
 *         usable, or when no reason is known.
 */
CUBE_API const char* GetDisplayErrorText(void);

/**
 * The fixed message text of a status code, in Windows-1252 as the engine
 * has always given it ("#1 Alles Okay", ...).
 *
 * @param code any number
 * @return the code's text; "Kein Fehler aufgetreten" for 0 and
 *         " Allgemeiner 3D Device Fehler" for a number without a text.
 */
CUBE_API const char* StatusText(StatusCode code);

/**
 * StatusText in UTF-8, for terminals, logs and the window system.
 *
 * @param code any number
 * @return the same text as StatusText, encoded as UTF-8.
 */
CUBE_API const char* StatusTextUtf8(StatusCode code);

/**
 * Sets the colour the frame is cleared to (black with alpha 0 until set).
 *
 * @param color ARGB colour, 0xAARRGGBB
 * @return 1 with a display open, else 0.
 */
CUBE_API int SetClearColor(uint32_t color);

/// @}

/// @name Frame
/// @{

/**
 * Draws one frame into the back buffer: clears it, draws every mesh in the
 * order they were added, then every queued text, which is removed from the
 * queue. Draws nothing while the device is lost.
 *
 * @return 0, always.
 */
CUBE_API int RenderFrame(void);

/**
 * Ends the frame: reads mouse and joystick, measures the frame time that
 * TurnObject scales by, shows the back buffer, and when showing fails
 * makes one attempt to recover the device (100 ms pause, reset, state put
 * back). Without a display it does nothing.
 *
 * @return 0, always.
 */
CUBE_API int PresentFrame(void);

/**
 * The frame rate: twice the number of calls counted in the last window of
 * just over half a second of frame time. Call it once a frame.
 *
 * @return frames per second; 0 until the first window closes, and without a
 *         display (nothing is counted then).
 */
CUBE_API int GetFramesPerSecond(void);

/// @}

/// @name Input
/// @{

/**
 * Reads the keyboard, also while another window has the focus (on X11).
 * Every call reads afresh: a key held down gives 1 on every call.
 *
 * @param key a DirectInput key code (DIK_ESCAPE, DIK_A, ...), or -1 for any key
 * @return 1 when the key (any key for -1) is down; 0 when it is not, for a
 *         code outside -1..256, or when there is no keyboard (no display).
 */
CUBE_API int IsKeyDown(int key);

/// @}

/// @name Cameras
/// @{

/**
 * Adds a camera and makes it the active one, whose view the frame shows: at
 * the origin, looking along +z, y up, 45 degrees vertical field of view
 * over the display's aspect, near plane 1, far plane 1000.
 *
 * @return the camera's handle; 0 without a display.
 */
CUBE_API ObjectHandle AddCamera(void);

/**
 * Moves a camera's eye; it keeps looking at its look-at point.
 *
 * @param camera a camera's handle
 * @param x,y,z  the eye's position
 * @return 1; 0 when the handle names no camera, or when the camera would
 *         look nowhere (the eye on its look-at point, or straight up or
 *         down along its up direction), which changes nothing.
 */
CUBE_API int SetCameraPosition(ObjectHandle camera, float x, float y, float z);

/**
 * Aims a camera at a point; its eye stays where it is.
 *
 * @param camera a camera's handle
 * @param x,y,z  the point looked at
 * @return 1; 0 when the handle names no camera, or for a point on the eye
 *         or straight above or below it, which changes nothing.
 */
CUBE_API int SetCameraLookAt(ObjectHandle camera, float x, float y, float z);

/**
 * Sets a camera's vertical field of view; the aspect stays the display's.
 *
 * @param camera  a camera's handle
 * @param degrees the vertical field of view, above 0 and below 180
 * @return 1; 0 when the handle names no camera or the angle is out of
 *         range, which changes nothing.
 */
CUBE_API int SetCameraFieldOfView(ObjectHandle camera, float degrees);

/// @}

/// @name Lights
/// @{

/**
 * Adds a light and switches it on: white (diffuse and specular 1, ambient
 * 0.1), at the origin, shining along (1, 1, 1), range 1000. At most eight
 * lights shine at once; a ninth is added but stays dark.
 *
 * @param type LightPoint (2), LightSpot (3), anything else directional
 * @return the light's handle; 0 without a display.
 */
CUBE_API ObjectHandle AddLight(int type);

/**
 * Colours a light: its diffuse and specular colour become the colour, its
 * ambient colour a tenth of it. AddLight's white is 0xFFFFFFFF.
 *
 * @param light a light's handle
 * @param color ARGB colour, 0xAARRGGBB; alpha is not used
 * @return 1; 0 when the handle names no light.
 */
CUBE_API int SetLightColor(ObjectHandle light, uint32_t color);

/// @}

/// @name Meshes
/// @{

/**
 * Adds a cube of edge 1 centred on its origin, white, at the origin, with
 * texture coordinates that show a whole texture on each face.
 *
 * @return the mesh's handle; 0 without a display.
 */
CUBE_API ObjectHandle AddCubeMesh(void);

/**
 * Colours a mesh: the colour it is lit in (diffuse and ambient). Without a
 * texture the mesh shows this colour, shaded by the lights; with a texture
 * from AddTextureFromFile it tints the picture; a texture from AddTexture
 * shows at full brightness whatever the colour.
 *
 * @param mesh  a mesh's handle
 * @param color ARGB colour, 0xAARRGGBB
 * @return 1; 0 when the handle names no mesh.
 */
CUBE_API int SetMeshColor(ObjectHandle mesh, uint32_t color);

/**
 * Shows a texture on every face of a mesh, or none.
 *
 * @param mesh    a mesh's handle
 * @param texture a texture's handle, or 0 to take the texture off
 * @return 1; 0 when the mesh handle names no mesh or a non-zero texture
 *         handle names no texture, which changes nothing.
 */
CUBE_API int SetMeshTexture(ObjectHandle mesh, ObjectHandle texture);

/// @}

/// @name Placing objects
/// @{

/**
 * Places a mesh or a light.
 *
 * @param handle a mesh's or a light's handle
 * @param x,y,z  the position
 * @return 1; 0 when the handle names neither (cameras have SetCameraPosition).
 */
CUBE_API int SetObjectPosition(ObjectHandle handle, float x, float y, float z);

/**
 * Turns a mesh or a light by angles given per 1/60 second, scaled by the
 * last frame's time, so that a turn per frame keeps its speed at any frame
 * rate. A light turns its direction by yaw and pitch; roll does nothing to
 * it.
 *
 * @param handle a mesh's or a light's handle
 * @param yaw    degrees about y per 1/60 s
 * @param pitch  degrees about x per 1/60 s
 * @param roll   degrees about z per 1/60 s
 * @return 1; 0 when the handle names neither or no frame time is known
 *         yet (before OpenDisplay).
 */
CUBE_API int TurnObject(ObjectHandle handle, float yaw, float pitch, float roll);

/**
 * Scales a mesh along its own axes.
 *
 * @param mesh  a mesh's handle
 * @param x,y,z scale factors (1 keeps the size)
 * @return 1; 0 when the handle names no mesh.
 */
CUBE_API int SetObjectScale(ObjectHandle mesh, float x, float y, float z);

/**
 * Sets the orientation of a mesh or the aim of a light, in degrees: the
 * turns that TurnObject added so far are forgotten, later ones go on from
 * here. A light aims along yaw and pitch (0, 0 is +z); roll does nothing to
 * it.
 *
 * @param handle a mesh's or a light's handle
 * @param yaw    degrees about y
 * @param pitch  degrees about x
 * @param roll   degrees about z
 * @return 1; 0 when the handle names neither.
 */
CUBE_API int SetObjectRotation(ObjectHandle handle, float yaw, float pitch, float roll);

/**
 * Removes a mesh, light, camera or texture and releases what it holds.
 * A light is switched off. A removed texture comes off every mesh that
 * showed it. When the active camera goes, the most recently added of the
 * others takes over; when the last goes, the view is the one before any
 * camera (the origin, along +z, no perspective). Afterwards the handle
 * names nothing: every command given it returns 0.
 *
 * @param handle a mesh's, light's, camera's or texture's handle
 * @return 1; 0 when the handle names none of them (fonts are not removed).
 */
CUBE_API int RemoveObject(ObjectHandle handle);

/// @}

/// @name Textures
/// @{

/**
 * Adds an empty texture for ShowVideoFrame to fill: opaque white until a
 * frame arrives, shown at full brightness (not shaded by the lights).
 *
 * @param width  width in pixels; 0 counts as 1
 * @param height height in pixels; 0 counts as 1
 * @return the texture's handle; 0 without a display or when the device
 *         refuses the size.
 */
CUBE_API ObjectHandle AddTexture(int width, int height);

/**
 * Adds a texture with the picture of an image file: PNG, JPEG and BMP at
 * least (also GIF, TGA, TIFF, WebP and the other formats SDL_image reads),
 * alpha kept, mipmaps made. Unlike AddTexture's, this texture is shaded by
 * the lights like the mesh it lies on, and tinted by SetMeshColor.
 *
 * @param fileName the file's path
 * @return the texture's handle; 0 without a display, or when the file
 *         cannot be read as a picture or is larger than 16384 pixels a
 *         side (GetTextureErrorText says why).
 */
CUBE_API ObjectHandle AddTextureFromFile(const char* fileName);

/**
 * Why the last AddTextureFromFile gave no texture, for a person (UTF-8).
 *
 * @return the reason; empty after a success.
 */
CUBE_API const char* GetTextureErrorText(void);

/// @}

/// @name Text
/// @{

/**
 * Adds a font for QueueText, chosen by fontconfig from the face name (the
 * closest installed face when that one is missing).
 *
 * @param faceName family name, such as "DejaVu Serif" (Windows-1252); null or
 *                 empty for the default face
 * @param height   character height in pixels
 * @param weight   100 (thin) to 900 (black); 400 normal, 700 bold
 * @param italic   non-zero for italic
 * @return the font's handle; 0 without a display or when no font can be
 *         made. Fonts live until CloseDisplay.
 */
CUBE_API ObjectHandle AddFont(const char* faceName, int height, int weight, int italic);

/**
 * Queues a text for the next RenderFrame in the current font (the default
 * font), opaque white, left-aligned, unturned. A text is drawn once: queue
 * it again every frame to keep it on screen.
 *
 * @param x,y  where the text's top-left corner goes, in pixels
 * @param text Windows-1252 text, ending with a zero byte; null counts as empty
 * @return 0, always.
 */
CUBE_API int QueueText(int x, int y, const char* text);

/**
 * Queues a text for the next RenderFrame (the full form of QueueText).
 *
 * @param x,y       the anchor point in pixels: the text's left end (AlignLeft),
 *                  right end (AlignRight) or middle (AlignCentre) at x, its top at y
 * @param text      Windows-1252 text, ending with a zero byte; null counts as empty
 * @param font      a font's handle, or 0 for the current font; a handle that
 *                  names no font draws in the most recently added font
 * @param color     ARGB colour, 0xAARRGGBB; alpha blends
 * @param alignment AlignLeft, AlignRight or AlignCentre
 * @param angle     degrees, clockwise on screen, about the anchor point
 * @return 1 when the text was queued; 0 for an empty text, while the device
 *         is lost, or without a usable font (no display).
 */
CUBE_API int QueueTextEx(int x, int y, const char* text, ObjectHandle font, uint32_t color, int alignment,
                         float angle);

/// @}

/// @name Video
/// @{

/**
 * Opens the first video stream of an AVI file through the AVI module,
 * which the engine loads at the first open from beside its own library (see
 * docs/engine.md). Needs no display.
 *
 * @param fileName the file's path
 * @return the stream; null when the module cannot be loaded or the file
 *         cannot be played (GetVideoErrorText says why).
 */
CUBE_API VideoStream OpenVideoStream(const char* fileName);

/**
 * The number of frames of a stream.
 *
 * @param stream an open stream, or null
 * @return the frame count; 0 for a null stream.
 */
CUBE_API int GetVideoLength(VideoStream stream);

/**
 * Decodes a frame into a texture, which then has the frame's size; every
 * mesh that shows the texture shows the frame at the next RenderFrame.
 *
 * @param stream  an open stream, or null (the texture is left as it is)
 * @param texture a texture's handle (AddTexture)
 * @param frame   the frame number, clamped to the stream's frames
 * @return 1 when the handle names a texture, also when no frame could be
 *         decoded (GetVideoErrorText then says why and the texture keeps
 *         its picture); 0 when it names none.
 */
CUBE_API int ShowVideoFrame(VideoStream stream, ObjectHandle texture, int frame);

/**
 * Closes a stream; the AVI module is unloaded with the last open stream.
 * A stream that is not open (closed already) is left alone.
 *
 * @param stream an open stream, or null
 * @return 0, always.
 */
CUBE_API int CloseVideoStream(VideoStream stream);

/**
 * Why the last OpenVideoStream gave no stream, or the last ShowVideoFrame
 * showed no new frame, for a person (UTF-8).
 *
 * @return the reason; empty when the last of them worked.
 */
CUBE_API const char* GetVideoErrorText(void);

/// @}

/// @name Files the program must not leave behind
/// @{

/**
 * Has the engine remove a file the program has just made if the process
 * ends abruptly: by a signal that ends a process (the engine ends the
 * program itself at a second SIGINT, SIGTERM, SIGHUP or SIGQUIT), a fault,
 * or a display lost while OpenDisplay runs, after which the engine ends the
 * process at once. The file is removed only while its name still leads to
 * the very file given (same device and inode). Block signals
 * (pthread_sigmask) from making the file until this returns, so that none
 * comes in between. Needs no display.
 *
 * @param path the file's name; a relative name counts from the working
 *             directory the process has when it ends
 * @param fd   an open descriptor of that file
 * @return 1 when the file is guarded; 0 when fd is not open, the name is
 *         empty or too long, or four files are guarded already.
 */
CUBE_API int AddCleanupFile(const char* path, int fd);

/**
 * The file is no longer removed at an abrupt end: the program removed it
 * itself, or keeps it.
 *
 * @param path the name given to AddCleanupFile
 * @return 1 for a name, 0 for null.
 */
CUBE_API int DropCleanupFile(const char* path);

/// @}

/**
 * The engine library's version, "MAJOR.MINOR.PATCH": the library the
 * program runs with, which may be newer than the one it was built with.
 *
 * @return the version text.
 */
CUBE_API const char* GetEngineVersion(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef CUBE_STRING_VIEW
/// @name C++ forms of the text commands
/// They copy the text to add the zero byte the C commands read to; a zero
/// byte inside the text ends it there.
/// @{

/**
 * QueueText for C++: a std::string_view (a std::string, a literal, ...).
 *
 * @param x,y  where the text's top-left corner goes, in pixels
 * @param text Windows-1252 text
 * @return 0, always.
 */
inline int QueueText(int x, int y, std::string_view text) { return QueueText(x, y, std::string(text).c_str()); }

/**
 * QueueTextEx for C++, by QueueText's name: a std::string_view.
 *
 * @param x,y       the anchor point in pixels, as QueueTextEx takes it
 * @param text      Windows-1252 text
 * @param font      a font's handle, or 0 for the current font
 * @param color     ARGB colour, 0xAARRGGBB
 * @param alignment AlignLeft, AlignRight or AlignCentre
 * @param angle     degrees, clockwise on screen, about the anchor point
 * @return what QueueTextEx returns.
 */
inline int QueueText(int x, int y, std::string_view text, ObjectHandle font, uint32_t color, int alignment,
                     float angle) {
    return QueueTextEx(x, y, std::string(text).c_str(), font, color, alignment, angle);
}

/// @}
#endif
