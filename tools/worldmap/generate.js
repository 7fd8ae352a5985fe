#!/usr/bin/env node
// Builds the world outline resource from Natural Earth (public domain) data of the
// `world-atlas` package: Mercator-projected, fractions of width and height, about
// 10,000 instructions. Usage: node generate.js <output.json> [targetInstructions]
'use strict';

const fs = require('fs');
const topojson = require('topojson-client');
const detailed = require('world-atlas/countries-50m.json');
const coarse = require('world-atlas/countries-110m.json');

const WIDTH = 1009.0;
const HEIGHT = 651.0;
const LEFT = -169.68, TOP = 83.68, RIGHT = 190.3, BOTTOM = -55.5;
const ISO_PATH = '/usr/share/iso-codes/json/iso_3166-1.json';

const output = process.argv[2];
const target = Number(process.argv[3] || 10000);
if (!output) {
  console.error('usage: node generate.js <output.json> [targetInstructions]');
  process.exit(2);
}

// Numeric ISO 3166-1 code -> lower-case alpha-2.
const alpha2 = new Map();
for (const c of JSON.parse(fs.readFileSync(ISO_PATH, 'utf8'))['3166-1']) {
  alpha2.set(c.numeric, c.alpha_2.toLowerCase());
}
// Areas without a numeric code of their own: Kosovo has the user-assigned "xk";
// the others are drawn as part of the country they lie in.
const byName = { 'Kosovo': 'xk', 'N. Cyprus': 'cy', 'Somaliland': 'so' };

function codeOf(geometry) {
  if (geometry.id !== undefined && alpha2.has(geometry.id)) return alpha2.get(geometry.id);
  return byName[geometry.properties.name];
}

// The countries of the coarse set decide which regions exist (about 175, no tiny
// islands); the detailed set gives their shapes. Antarctica lies below the frame.
const wanted = new Set();
for (const g of coarse.objects.countries.geometries) {
  const code = codeOf(g);
  if (code && code !== 'aq') wanted.add(code);
}

const mercator = (lat) => Math.log(Math.tan(Math.PI / 4 + lat * Math.PI / 360));
const mTop = mercator(TOP), mBottom = mercator(BOTTOM);
const clamp01 = (v) => Math.min(1, Math.max(0, v));
function project(lon, lat) {
  return [(lon - LEFT) / (RIGHT - LEFT), (mTop - mercator(Math.max(-85, Math.min(85, lat)))) / (mTop - mBottom)];
}

// Simplify the shared arcs rather than each country, so neighbours keep one border.
function decodeArcs(topology) {
  const [sx, sy] = topology.transform.scale;
  const [tx, ty] = topology.transform.translate;
  return topology.arcs.map((arc) => {
    let x = 0, y = 0;
    return arc.map(([dx, dy]) => {
      x += dx; y += dy;
      return [x * sx + tx, y * sy + ty];
    });
  });
}

function perpendicular(p, a, b) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const len2 = dx * dx + dy * dy;
  if (len2 === 0) return Math.hypot(p[0] - a[0], p[1] - a[1]);
  const t = Math.max(0, Math.min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2));
  return Math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// Douglas-Peucker in nominal map pixels; endpoints are kept.
function simplify(points, tolerance) {
  if (points.length <= 2) return points.slice();
  const px = points.map(([lon, lat]) => {
    const [x, y] = project(lon, lat);
    return [x * WIDTH, y * HEIGHT];
  });
  const keep = new Uint8Array(points.length);
  keep[0] = keep[points.length - 1] = 1;
  const stack = [[0, points.length - 1]];
  while (stack.length) {
    const [first, last] = stack.pop();
    let best = -1, index = -1;
    for (let i = first + 1; i < last; ++i) {
      const d = perpendicular(px[i], px[first], px[last]);
      if (d > best) { best = d; index = i; }
    }
    if (index >= 0 && best > tolerance) {
      keep[index] = 1;
      stack.push([first, index], [index, last]);
    }
  }
  return points.filter((_, i) => keep[i]);
}

const rawArcs = decodeArcs(detailed);

function ringArea(ring) {
  let a = 0;
  for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
    a += (ring[j][0] + ring[i][0]) * (ring[j][1] - ring[i][1]);
  }
  return Math.abs(a / 2) * WIDTH * HEIGHT;
}

function fmt(v) {
  return String(Number(clamp01(v).toFixed(6)));
}

function build(tolerance, minArea) {
  const topology = {
    type: 'Topology',
    objects: detailed.objects,
    arcs: rawArcs.map((arc) => simplify(arc, tolerance)),
  };
  const regions = new Map();
  for (const g of detailed.objects.countries.geometries) {
    const code = codeOf(g);
    if (!code || !wanted.has(code)) continue;
    const feature = topojson.feature(topology, g);
    const polygons = feature.geometry.type === 'Polygon'
      ? [feature.geometry.coordinates] : feature.geometry.coordinates;
    const rings = regions.get(code) || [];
    for (const polygon of polygons) {
      // Outer rings only: lakes and enclaves are filled like the land around them.
      const ring = polygon[0];
      // The frame runs past 180° east. A ring lying wholly west of its left edge
      // belongs at the right end, and so does the western part of a ring that
      // crosses the antimeridian (eastern Russia), which would otherwise span the map.
      const lons = ring.map((p) => p[0]);
      const whollyWest = Math.max(...lons) <= LEFT + 0.5;
      const crossing = Math.max(...lons) > 170 && Math.min(...lons) < -170;
      const projected = [];
      for (const [lon, lat] of ring.slice(0, -1)) {
        const p = project(whollyWest || (crossing && lon < 0) ? lon + 360 : lon, lat);
        const q = [Number(fmt(p[0])), Number(fmt(p[1]))];
        const prev = projected[projected.length - 1];
        if (!prev || prev[0] !== q[0] || prev[1] !== q[1]) projected.push(q);
      }
      if (projected.length >= 3 && ringArea(projected) >= minArea) rings.push(projected);
    }
    regions.set(code, rings);
  }
  const list = [];
  let count = 0;
  for (const [code, rings] of regions) {
    if (!rings.length) continue;
    // Largest first, so the region's last sub-path (the one the stroke closes) is small.
    rings.sort((a, b) => ringArea(b) - ringArea(a));
    const instructions = [];
    for (const ring of rings) {
      ring.forEach((p, i) => instructions.push((i === 0 ? 'm' : 'l') + fmt(p[0]) + ',' + fmt(p[1])));
    }
    instructions.push('c');
    count += instructions.length;
    list.push({ n: '', u: code, i: instructions });
  }
  return { list, count };
}

// Find the coarsest tolerance that still uses at least the target instruction count.
let lo = 0.01, hi = 20, best = null;
for (let step = 0; step < 30; ++step) {
  const mid = Math.sqrt(lo * hi);
  const result = build(mid, 1.0);
  if (result.count > target) lo = mid; else { hi = mid; best = result; }
}
if (!best) best = build(hi, 1.0);

const world = {
  n: 'World Map',
  u: 'Natural Earth 1:50m countries (public domain), via world-atlas',
  w: WIDTH,
  h: HEIGHT,
  g: { a: `${LEFT},${TOP}`, b: `${RIGHT},${BOTTOM}` },
  i: best.list,
};
// The nominal size is written as decimals (1009.0), as readers expect a double.
const text = JSON.stringify(world)
  .replace('"w":1009,', '"w":1009.0,').replace('"h":651,', '"h":651.0,');
fs.writeFileSync(output, text + '\n');
const moves = best.list.reduce((n, r) => n + r.i.filter((s) => s[0] === 'm').length, 0);
console.log(`regions: ${best.list.length}, instructions: ${best.count}, sub-paths: ${moves}, tolerance: ${hi.toFixed(4)} px`);
