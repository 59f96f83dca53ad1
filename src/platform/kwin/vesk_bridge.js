// vesk_bridge.js: Vesk's hands inside KWin. It forwards window events to the Vesk process over
// D-Bus and carries out the writes the process asks for; every decision stays in the process.
//
// Channel: the script long-polls the process's Poll method, handing over the events it holds;
// the reply is a JSON array of batches to carry out ([] when there is nothing to do). Events
// that happen between polls go out at once through Events. KWin's callDBus calls back only on
// success, so a process that dies ends the loop; the next process loads the script anew.
//
// Works with KWin 5 (clientList, activeClient, clientAdded…) and KWin 6 (windowList,
// activeWindow, windowAdded…), chosen by what the workspace offers.

var service = "com.halvorin.vesk.KWinBridge";
var path = "/Bridge";
var iface = "com.halvorin.vesk.KWinBridge";

var api6 = typeof workspace.windowList === "function";

function allWindows() {
    return api6 ? workspace.windowList() : workspace.clientList();
}

function activeWindow() {
    return api6 ? workspace.activeWindow : workspace.activeClient;
}

function activate(w) {
    if (api6) {
        workspace.activeWindow = w;
    } else {
        workspace.activeClient = w;
    }
}

function idOf(w) {
    return w ? String(w.internalId) : null;
}

function rect(g) {
    return [g.x, g.y, g.width, g.height];
}

// KWin 6: desktops are objects (window.desktops, workspace.desktops, currentDesktop); KWin 5:
// numbers (window.desktop, -1 on all; workspace.desktops the count; currentDesktop).
function desktopsOf(w) {
    if (w.onAllDesktops) {
        return [];
    }
    if (!api6) {
        return [String(w.desktop)];
    }
    var ids = [];
    var list = w.desktops || [];
    for (var i = 0; i < list.length; ++i) {
        ids.push(String(list[i].id));
    }
    return ids;
}

function currentDesktopId() {
    var d = workspace.currentDesktop;
    return api6 ? (d ? String(d.id) : "") : String(d);
}

function desktopIds() {
    var ids = [];
    if (api6) {
        for (var i = 0; i < workspace.desktops.length; ++i) {
            ids.push(String(workspace.desktops[i].id));
        }
    } else {
        for (var n = 1; n <= workspace.desktops; ++n) {
            ids.push(String(n));
        }
    }
    return ids;
}

// Connects to a signal the running KWin may not have.
function on(signal, handler) {
    if (signal && signal.connect) {
        signal.connect(handler);
    }
}

// Where KWin offers no maximizeMode (5.27 scripts), changes are reported and kept here; a
// window maximized before the script started is told by its frame filling the maximize area.
var maximized = {};

function maximizeOf(w) {
    if (w.maximizeMode !== undefined) {
        return [(w.maximizeMode & 2) !== 0, (w.maximizeMode & 1) !== 0];
    }
    var id = idOf(w);
    if (maximized[id]) {
        return maximized[id];
    }
    if (!w.maximizable) {
        return [false, false];
    }
    var g = w.frameGeometry;
    var a = workspace.clientArea(KWin.MaximizeArea, w);
    return [g.x === a.x && g.width === a.width, g.y === a.y && g.height === a.height];
}

function facts(w) {
    var id = idOf(w);
    var m = maximizeOf(w);
    return {
        id: id,
        pid: w.pid || 0,
        app: String(w.desktopFileName || ""),
        cls: String(w.resourceClass || ""),
        title: String(w.caption || ""),
        f: rect(w.frameGeometry),
        type: w.windowType,
        transient: !!w.transient,
        modal: !!w.modal,
        special: !!w.specialWindow,
        min: !!w.minimized,
        fs: !!w.fullScreen,
        shade: !!w.shade,
        maxH: m[0],
        maxV: m[1],
        s: w.stackingOrder,
        d: desktopsOf(w),
        input: w.wantsInput !== false,
        opacity: w.opacity,
        above: !!w.keepAbove,
        skipTaskbar: !!w.skipTaskbar,
        skipSwitcher: !!w.skipSwitcher
    };
}

function screens() {
    var result = [];
    // KWin 5: a desktop number and screen numbers; KWin 6: objects.
    var desktop = workspace.currentDesktop;
    if (api6) {
        var outputs = workspace.screens;
        for (var i = 0; i < outputs.length; ++i) {
            result.push({
                name: String(outputs[i].name),
                f: rect(workspace.clientArea(KWin.FullScreenArea, outputs[i], desktop)),
                area: rect(workspace.clientArea(KWin.MaximizeArea, outputs[i], desktop))
            });
        }
    } else {
        for (var n = 0; n < workspace.numScreens; ++n) {
            result.push({
                name: "",
                f: rect(workspace.clientArea(KWin.FullScreenArea, n, desktop)),
                area: rect(workspace.clientArea(KWin.MaximizeArea, n, desktop))
            });
        }
    }
    return result;
}

// Events raised while a batch runs travel with the next poll; others go out at once.
var held = null;

function send(events) {
    callDBus(service, path, iface, "Events", JSON.stringify(events));
}

function emit(event) {
    if (held) {
        held.push(event);
    } else {
        send([event]);
    }
}

var lastScreens = "";

function checkScreens() {
    var now = JSON.stringify(screens());
    if (now !== lastScreens) {
        lastScreens = now;
        emit({t: "screens", screens: JSON.parse(now)});
    }
}

function affectsWorkArea(w) {
    return w.dock || w.desktopWindow;
}

function watch(w) {
    var id = idOf(w);
    on(w.frameGeometryChanged, function () {
        emit({t: "frame", id: id, f: rect(w.frameGeometry)});
        if (affectsWorkArea(w)) {
            checkScreens();
        }
    });
    on(w.captionChanged, function () {
        emit({t: "title", id: id, title: String(w.caption || "")});
    });
    var states = function () {
        emit({t: "states", id: id, min: !!w.minimized, fs: !!w.fullScreen, shade: !!w.shade});
    };
    on(w.minimizedChanged, states);
    on(w.fullScreenChanged, states);
    on(w.shadeChanged, states);
    if (w.clientMaximizedStateChanged) {
        w.clientMaximizedStateChanged.connect(function (c, h, v) {
            maximized[id] = [!!h, !!v];
            emit({t: "maximized", id: id, h: !!h, v: !!v});
        });
    } else if (w.maximizedChanged) {
        w.maximizedChanged.connect(function () {
            emit({t: "maximized", id: id, h: (w.maximizeMode & 2) !== 0,
                  v: (w.maximizeMode & 1) !== 0});
        });
    }
    on(w.stackingOrderChanged, function () {
        emit({t: "stacking", id: id, s: w.stackingOrder});
    });
    on(w.desktopsChanged || w.desktopChanged, function () {
        emit({t: "desktops", id: id, d: desktopsOf(w)});
    });
}

function find(id) {
    var list = allWindows();
    for (var i = 0; i < list.length; ++i) {
        if (String(list[i].internalId) === id) {
            return list[i];
        }
    }
    return null;
}

// Whatever would keep a window from the frame it is given: maximized (a no-op otherwise, and
// KWin would give a maximized window its maximized frame back when work areas change),
// full screen, shaded, minimized.
function unpin(w) {
    if (w.maximizable) {
        w.setMaximize(false, false);
    }
    if (w.fullScreen) {
        w.fullScreen = false;
    }
    if (w.shade) {
        w.shade = false;
    }
}

// Whether a frame lies outside every output (a parked window's).
function offScreen(g) {
    var all = workspace.virtualScreenGeometry;
    if (!all) {
        return g.x + g.width <= 0 || g.y + g.height <= 0;
    }
    return g.x + g.width <= all.x || g.y + g.height <= all.y || g.x >= all.x + all.width ||
           g.y >= all.y + all.height;
}

function place(w, op) {
    unpin(w);
    if (w.minimized) {
        w.minimized = false;
    }
    var g = w.frameGeometry;
    var target = {
        x: op.m ? op.f[0] : g.x,
        y: op.m ? op.f[1] : g.y,
        width: op.r ? op.f[2] : g.width,
        height: op.r ? op.f[3] : g.height
    };
    // The frame the window will take: its size limits (the client's, without KWin's
    // decoration) bound the size; a window that cannot be resized keeps its own.
    var e = [target.x, target.y, target.width, target.height];
    if (op.r) {
        if (w.resizeable === false) {
            e[2] = g.width;
            e[3] = g.height;
        } else {
            var b = w.bufferGeometry;
            var bw = b ? Math.max(0, g.width - b.width) : 0;
            var bh = b ? Math.max(0, g.height - b.height) : 0;
            if (w.minSize) {
                e[2] = Math.max(e[2], w.minSize.width + bw);
                e[3] = Math.max(e[3], w.minSize.height + bh);
            }
            if (w.maxSize) {
                e[2] = Math.min(e[2], w.maxSize.width + bw);
                e[3] = Math.min(e[3], w.maxSize.height + bh);
            }
        }
    }
    if (offScreen(g) && (target.width !== g.width || target.height !== g.height)) {
        // KWin moves a Wayland window that is resized only once the client has drawn the new
        // size, and a client off every output is never asked to draw (no frame callbacks):
        // weston-terminal stayed parked. Moved first at its own size, it is on screen to draw.
        w.frameGeometry = {x: target.x, y: target.y, width: g.width, height: g.height};
    }
    w.frameGeometry = target;
    return {ok: true, w: [target.x, target.y, target.width, target.height],
            f: rect(w.frameGeometry), e: e};
}

function park(w, op) {
    if (op.how === "minimize") {
        w.minimized = true;
        return {ok: true, f: rect(w.frameGeometry)};
    }
    unpin(w);
    var g = w.frameGeometry;
    w.frameGeometry = {x: op.x, y: op.y, width: g.width, height: g.height};
    return {ok: true, f: rect(w.frameGeometry)};
}

function run(op) {
    if (op.o === "pointer") {
        var p = workspace.cursorPos;
        return {ok: true, p: [p.x, p.y]};
    }
    if (op.o === "ping") {
        return {ok: true};
    }
    var w = find(op.id);
    if (!w) {
        return {ok: false};
    }
    if (op.o === "place") {
        return place(w, op);
    }
    if (op.o === "focus") {
        activate(w);
        return {ok: true};
    }
    if (op.o === "park") {
        return park(w, op);
    }
    if (op.o === "overlay") {
        // One of Vesk's own windows (a Wayland client cannot place itself): above the
        // others, on every desktop, in no task bar, pager or window switcher.
        w.keepAbove = true;
        w.onAllDesktops = true;
        w.skipTaskbar = true;
        w.skipPager = true;
        w.skipSwitcher = true;
        emit({t: "flags", id: idOf(w), above: !!w.keepAbove, skipTaskbar: !!w.skipTaskbar,
              skipSwitcher: !!w.skipSwitcher, d: desktopsOf(w)});
        // KWin activates a window as it maps, and a Wayland client cannot say it takes no
        // focus: the card's window gets it back (a click on Vesk's window still focuses it).
        var back = beforeActive && beforeActive !== idOf(w) ? find(beforeActive) : null;
        if (idOf(activeWindow()) === idOf(w) && back) {
            activate(back);
        }
        return place(w, op);
    }
    return {ok: false};
}

// An op that throws (a window destroyed under it, a property this KWin lacks, an op it cannot
// read) fails alone: the rest of the batch, the events held meanwhile and the poll loop go on.
// Uncaught, the exception would leave the events held for good and end the loop.
function runSafely(op) {
    try {
        return run(op);
    } catch (e) {
        console.warn("vesk_bridge.js: " + (op && op.o) + " failed: " + e);
        return {ok: false};
    }
}

function carryOut(batches) {
    held = [];
    var list = Array.isArray(batches) ? batches : [];
    for (var i = 0; i < list.length; ++i) {
        var ops = list[i] && Array.isArray(list[i].ops) ? list[i].ops : [];
        var results = [];
        for (var j = 0; j < ops.length; ++j) {
            results.push(runSafely(ops[j]));
        }
        held.push({t: "ack", seq: list[i] ? list[i].seq : -1, r: results});
    }
    var events = held;
    held = null;
    return events;
}

function poll(events) {
    callDBus(service, path, iface, "Poll", JSON.stringify(events), function (reply) {
        var batches = [];
        try {
            batches = JSON.parse(reply);
        } catch (e) {
        }
        poll(carryOut(batches));
    });
}

on(api6 ? workspace.windowAdded : workspace.clientAdded, function (w) {
    watch(w);
    emit({t: "added", w: facts(w)});
    if (affectsWorkArea(w)) {
        checkScreens();
    }
});
on(api6 ? workspace.windowRemoved : workspace.clientRemoved, function (w) {
    var id = idOf(w);
    delete maximized[id];
    emit({t: "removed", id: id});
    if (affectsWorkArea(w)) {
        checkScreens();
    }
});
// The ids of the window active now and of the one before it: where the focus goes back when
// KWin gives it to one of Vesk's own windows as it appears.
var lastActive = null;
var beforeActive = null;
on(api6 ? workspace.windowActivated : workspace.clientActivated, function (w) {
    if (w && idOf(w) !== lastActive) {
        beforeActive = lastActive;
        lastActive = idOf(w);
    }
    emit({t: "activated", id: idOf(w)});
});
function desktopChanged() {
    emit({t: "desktop", id: currentDesktopId(), all: desktopIds()});
    checkScreens();
}
on(workspace.currentDesktopChanged, desktopChanged);
on(workspace.desktopsChanged || workspace.numberDesktopsChanged, desktopChanged);
on(workspace.screensChanged, checkScreens);
on(workspace.numberScreensChanged, checkScreens);
on(workspace.screenResized, checkScreens);
on(workspace.virtualScreenGeometryChanged, checkScreens);

var initial = allWindows();
var described = [];
for (var k = 0; k < initial.length; ++k) {
    watch(initial[k]);
    described.push(facts(initial[k]));
}
lastScreens = JSON.stringify(screens());
poll([{
    t: "hello",
    api: api6 ? 6 : 5,
    windows: described,
    active: idOf(activeWindow()),
    desktop: currentDesktopId(),
    all: desktopIds(),
    screens: JSON.parse(lastScreens)
}]);
