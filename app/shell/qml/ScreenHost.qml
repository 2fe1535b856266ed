import QtQuick
import Tellwave.Shell

// Draws the current screen inside a shell; a screen that fails to load shows the error screen.
Loader {
    id: host

    property WindowContext ctx

    source: ctx ? ctx.screenSource : ""
    onLoaded: item.ctx = host.ctx
    onStatusChanged: if (status === Loader.Error && ctx) ctx.reportScreenFailure("Cannot load the screen at " + ctx.path)
}
