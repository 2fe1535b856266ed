import QtQuick
import Tellwave.Shell
import Tellwave.Prompter

// `/prompter/play/:id`: the prompter screen for a script of this device.
Item {
    id: screen

    property WindowContext ctx

    PrompterPlayModel {
        id: play

        ctx: screen.ctx
        // The route's params are a QVariantMap, whose keys the 6.4 linter cannot see.
        scriptId: screen.ctx ? screen.ctx.routeId : ""
        phoneLayout: screen.width <= 700
    }

    PrompterScreen {
        anchors.fill: parent
        model: play
        ctx: screen.ctx
        onNavigate: address => screen.ctx.navigate(address)
    }
}
