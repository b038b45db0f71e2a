// The grid page's one script: the now-line, the past and current shows each
// minute, and the keyboard of a grid (one tab stop, arrows, Home/End, Page
// Up/Down), the focused box's description, the "Nu" and evening buttons.
// The page is whole without it.
(function () {
  "use strict";
  var canvas = document.getElementById("canvas");
  var scroller = document.getElementById("scroller");
  var grid = document.getElementById("grid");
  var line = document.getElementById("now-line");
  if (!canvas || !scroller || !grid || !line) return;
  var windowStart = Number(canvas.getAttribute("data-start"));
  var windowStop = Number(canvas.getAttribute("data-stop"));
  var rows = Array.prototype.filter.call(grid.querySelectorAll("[role=row]"), function (row) {
    return row.querySelector("[role=gridcell]") !== null;
  });
  var cellsOf = rows.map(function (row) {
    return Array.prototype.slice.call(row.querySelectorAll("[role=gridcell]"));
  });
  function startOf(cell) { return Number(cell.getAttribute("data-start")); }
  function stopOf(cell) { return Number(cell.getAttribute("data-stop")); }

  // The minute: the line, and each show past, on now (with its progress) or to come.
  function mark() {
    var now = Date.now();
    var inside = now >= windowStart && now <= windowStop;
    line.hidden = !inside;
    if (inside) canvas.style.setProperty("--now-at", ((now - windowStart) / 60000).toFixed(3));
    cellsOf.forEach(function (cells) {
      cells.forEach(function (cell) {
        var start = startOf(cell), stop = stopOf(cell);
        var on = start <= now && now < stop;
        cell.classList.toggle("past", stop <= now);
        cell.classList.toggle("on", on);
        if (on) {
          cell.setAttribute("aria-current", "time");
          cell.style.setProperty("--progress", ((now - start) / (stop - start) * 100).toFixed(1) + "%");
        } else {
          cell.removeAttribute("aria-current");
        }
      });
    });
  }
  function everyMinute() {
    mark();
    setTimeout(everyMinute, 60000 - Date.now() % 60000);
  }
  everyMinute();

  // The roving tab stop, and the moment that up and down keep.
  var active = null;
  var anchor = windowStart;
  function place(cell, moveFocus) {
    if (active) active.tabIndex = -1;
    active = cell;
    cell.tabIndex = 0;
    if (moveFocus) cell.focus();
  }
  function position(cell) {
    for (var r = 0; r < cellsOf.length; ++r) {
      var c = cellsOf[r].indexOf(cell);
      if (c >= 0) return { row: r, column: c };
    }
    return null;
  }
  // The show of a row at a moment: the one that runs then, else the nearest.
  function atMoment(cells, moment) {
    var best = cells[0], distance = Infinity;
    for (var i = 0; i < cells.length; ++i) {
      var start = Math.max(startOf(cells[i]), windowStart), stop = stopOf(cells[i]);
      if (start <= moment && moment < stop) return cells[i];
      var d = moment < start ? start - moment : moment - stop + 1;
      if (d < distance) { best = cells[i]; distance = d; }
    }
    return best;
  }
  function anchorOf(cell) { return Math.max(startOf(cell), windowStart); }
  function rowsPerPage() {
    var height = rows.length ? rows[0].getBoundingClientRect().height : 0;
    return height > 0 ? Math.max(1, Math.floor(scroller.clientHeight / height) - 1) : 1;
  }
  var initial = grid.querySelector("[role=gridcell][tabindex='0']") || (cellsOf.length ? cellsOf[0][0] : null);
  if (initial) {
    place(initial, false);
    anchor = anchorOf(initial);
  }

  // The focused box's category and description (its title, which a
  // pointer shows by itself) under it.
  var about = document.getElementById("about");
  function showAbout(cell) {
    var text = cell ? cell.getAttribute("title") : null;
    if (!about) return;
    about.hidden = !text;
    if (!text) return;
    var row = cell.parentElement;
    about.textContent = text;
    about.style.left = row.offsetLeft + cell.offsetLeft + "px";
    about.style.top = row.offsetTop + row.offsetHeight + "px";
  }
  grid.addEventListener("focusin", function (event) {
    var cell = event.target.closest("[role=gridcell]");
    showAbout(cell);
    if (cell && cell !== active) {
      place(cell, false);
      anchor = anchorOf(cell);
    }
  });
  grid.addEventListener("focusout", function (event) {
    if (!event.relatedTarget || !grid.contains(event.relatedTarget)) showAbout(null);
  });
  grid.addEventListener("keydown", function (event) {
    if (!active || event.altKey || event.metaKey) return;
    var at = position(active);
    if (!at) return;
    var cells = cellsOf[at.row];
    var target = null, keepTime = false;
    switch (event.key) {
      case "ArrowRight": target = cells[Math.min(at.column + 1, cells.length - 1)]; break;
      case "ArrowLeft": target = cells[Math.max(at.column - 1, 0)]; break;
      case "ArrowDown": target = atMoment(cellsOf[Math.min(at.row + 1, rows.length - 1)], anchor); keepTime = true; break;
      case "ArrowUp": target = atMoment(cellsOf[Math.max(at.row - 1, 0)], anchor); keepTime = true; break;
      case "PageDown": target = atMoment(cellsOf[Math.min(at.row + rowsPerPage(), rows.length - 1)], anchor); keepTime = true; break;
      case "PageUp": target = atMoment(cellsOf[Math.max(at.row - rowsPerPage(), 0)], anchor); keepTime = true; break;
      case "Home":
        target = event.ctrlKey ? cellsOf[0][0] : cells[0];
        break;
      case "End":
        var last = event.ctrlKey ? cellsOf[rows.length - 1] : cells;
        target = last[last.length - 1];
        break;
      default: return;
    }
    event.preventDefault();
    place(target, true);
    if (!keepTime) anchor = anchorOf(target);
  });

  // "Nu" and "I aften 20:00": the time scrolled to the left edge beside
  // the channels, and the tab stop on the first channel's show at it.
  function scrollToMoment(moment) {
    var perMinute = parseFloat(getComputedStyle(canvas).getPropertyValue("--per-minute")) || 4;
    var minutes = (moment - windowStart) / 60000;
    scroller.scrollLeft = Math.max(0, (minutes - 15) * perMinute);
    if (cellsOf.length) {
      var row = active ? position(active).row : 0;
      place(atMoment(cellsOf[row], moment), false);
      anchor = moment;
    }
  }
  Array.prototype.forEach.call(document.querySelectorAll("button[data-moment]"), function (button) {
    button.disabled = false;
    button.addEventListener("click", function () {
      var moment = button.getAttribute("data-moment");
      scrollToMoment(moment === "now" ? Date.now() : Number(moment));
    });
  });
})();
