import QtQuick
import Tellwave.Shell

// The colours and faces of the account's forms: the desk's look follows the window's theme, the
// tablet's is the prompter's, always dark.
QtObject {
    property WindowContext ctx
    property bool tablet: false
    readonly property Theme theme: ctx ? ctx.theme : null
    readonly property bool own: tablet || theme === null

    readonly property color panel: own ? "#141416" : theme.surface
    readonly property color text: own ? "#f2f0ea" : theme.text
    readonly property color muted: own ? "#8a8880" : theme.muted
    readonly property color field: own ? "#1c1c1e" : theme.background
    readonly property color border: own ? "#333336" : theme.border
    readonly property color raised: own ? "#2a2a2c" : theme.raised
    readonly property color accent: own ? "#f2f0ea" : theme.accent
    readonly property color accentText: own ? "#0B0B0C" : theme.onAccent
    readonly property color amber: "#F5A524"
    readonly property color green: "#4cc38a"
    readonly property string bodyFamily: "Atkinson Hyperlegible"
    readonly property string displayFamily: "Bricolage Grotesque"
    readonly property string monoFamily: "JetBrains Mono"
}
