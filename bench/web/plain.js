// The bench's plain peer of the page: the same two instruments drawn the plain way, with the
// canvas's own drawing calls, both repainted whole on every tick of two 50 ms timers. With
// "?floor" in the address the ticks change the state but paint nothing (the first picture is
// still drawn): what the timers alone cost. With "?least" each tick changes one pixel of its
// instrument's canvas: what the browser's frames alone cost, however little a page changes.
'use strict';

(function () {
  const floor = location.search.indexOf('floor') >= 0;
  const least = location.search.indexOf('least') >= 0;
  const ratio = window.devicePixelRatio || 1;
  const scale = Math.max(1, Math.round(96 * ratio) / 96);
  const px = (v) => Math.round(v * scale);
  const state = { value: 0, direction: 1, level: 0, open: false, close: false,
                  gaugeTimer: 0, tankTimer: 0 };

  function Prepare(id, width, height) {
    const canvas = document.getElementById(id);
    canvas.width = px(width);
    canvas.height = px(height);
    canvas.style.width = canvas.width / ratio + 'px';
    canvas.style.height = canvas.height / ratio + 'px';
    return canvas.getContext('2d', { alpha: false });
  }
  const gauge = Prepare('gauge-panel', 213, 273);
  const tank = Prepare('tank-panel', 423, 273);
  const face = getComputedStyle(document.querySelector('.form')).backgroundColor;

  function Font(points) {
    return Math.round(points * 96 * scale / 72) + 'px "Velometra Noto Sans", sans-serif';
  }

  function Panel(c, width, height) {
    c.fillStyle = face;
    c.fillRect(0, 0, px(width), px(height));
    c.fillStyle = '#fff';
    c.fillRect(0, 0, px(width), 1);
    c.fillRect(0, 0, 1, px(height));
    c.fillStyle = '#a0a0a0';
    c.fillRect(0, px(height) - 1, px(width), 1);
    c.fillRect(px(width) - 1, 0, 1, px(height));
  }

  function DrawGauge() {
    const c = gauge;
    Panel(c, 213, 273);
    const left = px(8), top = px(8), w = px(193), h = px(253);
    c.fillStyle = '#fff';
    c.fillRect(left, top, w, h);
    const cx = left + Math.floor(w / 2), cy = top + Math.floor(h / 2);
    const r = Math.floor(Math.min(w, h) / 2) - px(20);
    c.strokeStyle = '#000';
    c.lineWidth = 1;
    c.beginPath();
    c.ellipse(cx, cy, r, r, 0, 0, 2 * Math.PI);
    c.stroke();
    c.font = Font(8);
    c.fillStyle = '#000';
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    for (let i = 0; i <= 100; ++i) {
      const angle = (135 + i * 270 / 100) * Math.PI / 180;
      const cos = Math.cos(angle), sin = Math.sin(angle);
      const inner = r - (i % 10 === 0 ? px(10) : px(5));
      c.beginPath();
      c.moveTo(cx + inner * cos, cy + inner * sin);
      c.lineTo(cx + r * cos, cy + r * sin);
      c.stroke();
      if (i % 10 === 0)
        c.fillText(String(i), cx + (r + px(12)) * cos, cy + (r + px(12)) * sin);
    }
    const angle = (135 + state.value * 270 / 100) * Math.PI / 180;
    const cos = Math.cos(angle), sin = Math.sin(angle), base = px(4);
    c.fillStyle = '#f00';
    c.beginPath();
    c.moveTo(cx + (r - px(8)) * cos, cy + (r - px(8)) * sin);
    c.lineTo(cx - base * sin, cy + base * cos);
    c.lineTo(cx + base * sin, cy - base * cos);
    c.closePath();
    c.fill();
    c.fillStyle = '#000';
    c.font = Font(12);
    c.fillText(String(state.value), cx, cy + r - px(20));
    c.font = Font(10);
    c.fillText('Simulazione Contagiri', cx, cy - r - px(18));
  }

  function DrawTank() {
    const c = tank;
    Panel(c, 423, 273);
    const left = px(6), top = px(8), w = px(381), h = px(253);
    c.fillStyle = '#fff';
    c.fillRect(left, top, w, h);
    const x1 = left + px(50), y1 = top + px(20), x2 = left + w - px(50), y2 = top + h - px(20);
    c.strokeStyle = '#000';
    c.lineWidth = 1;
    c.strokeRect(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1);
    const fill = Math.round((y2 - y1 - 2) * state.level / 800);
    c.fillStyle = '#00f';
    c.fillRect(x1 + 1, y2 - 1 - fill, x2 - x1 - 2, fill);
    c.font = Font(10);
    c.fillStyle = '#000';
    c.textAlign = 'left';
    c.textBaseline = 'top';
    for (let i = 0; i <= 10; ++i) {
      const y = y2 - Math.round((y2 - y1) * i / 10);
      c.beginPath();
      c.moveTo(x2 + px(5), y + 0.5);
      c.lineTo(x2 + px(15), y + 0.5);
      c.stroke();
      c.fillText(i * 80 + ' L', x2 + px(20), y - px(7));
    }
    c.font = Font(12);
    c.fillText('Livello del serbatoio: ' + state.level + ' L', x1, y1 - px(20));
  }

  // One pixel in the corner, another colour each tick.
  function Least(c, count) {
    c.fillStyle = count % 2 ? '#000' : '#fff';
    c.fillRect(0, 0, 1, 1);
  }

  function GaugeTick() {
    state.value += 2 * state.direction;
    if (state.value >= 100 || state.value <= 0) state.direction = -state.direction;
    if (least) Least(gauge, state.value);
    else if (!floor) DrawGauge();
  }
  function TankTick() {
    if (state.open && state.level < 800) ++state.level;
    else if (state.close && state.level > 0) --state.level;
    if (least) Least(tank, state.level);
    else if (!floor) DrawTank();
  }

  document.getElementById('start').addEventListener('click', function () {
    if (state.gaugeTimer) {
      clearInterval(state.gaugeTimer);
      state.gaugeTimer = 0;
    } else {
      state.gaugeTimer = setInterval(GaugeTick, 50);
    }
    this.textContent = state.gaugeTimer ? 'Stop Simulazione' : 'Start Simulazione';
  });
  document.getElementById('fill').addEventListener('click', function () {
    state.open = true;
    state.close = false;
  });
  document.getElementById('close').addEventListener('click', function () { state.open = false; });
  document.getElementById('empty').addEventListener('click', function () {
    state.close = true;
    state.open = false;
  });

  const font = new FontFace('Velometra Noto Sans', 'url(NotoSans-Regular.ttf)');
  font.load().then((loaded) => document.fonts.add(loaded)).finally(() => {
    DrawGauge();
    DrawTank();
    state.tankTimer = setInterval(TankTick, 50);
  });
})();
