import QtQuick
import Tellwave.Shell

// A place in a screen that another feature fills (the account's box in the desk's side bar);
// empty when no feature does. The part it loads takes the window's context.
Loader {
    id: panel

    property WindowContext ctx
    property int place: WindowContext.DeskAccount
    // Whether the part is there and showing itself.
    readonly property bool shown: item !== null && (item as Item) !== null && (item as Item).visible

    source: ctx ? ctx.panelSource(place) : ""
    onLoaded: item.ctx = panel.ctx
}
