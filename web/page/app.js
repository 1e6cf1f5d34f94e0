// The page of kelvousbd: the boxes as the service reports them, live over
// the event stream, and the window's commands. It talks to this service
// only. With a token, the token lives in this tab's sessionStorage and goes
// out as a Bearer header; the event stream, which a browser opens without
// headers, is reached with a short-lived cookie the service hands out for
// the token (POST /api/v1/session) and that opens nothing else.
'use strict';

const TOKEN_KEY = 'kelvousbd-token';
const RESET_SECONDS = 5;
const boxes = new Map();      // key -> box as the service last reported it
const rows = new Map();       // key -> its list item
const countdowns = new Map(); // key -> interval id of a running RESET countdown
let events = null;
let reconnectTimer = null;

const $ = (id) => document.getElementById(id);
const keyOf = (box) => (box.id !== null && box.id !== '' ? 'id:' + box.id : 'index:' + box.index);
const nameOf = (box) => (box.valid && box.alias !== '' ? box.alias : box.id || 'Box ' + (box.index + 1));
const stateWord = (state) => ({ on: 'EIN', off: 'AUS' }[state] || 'unbekannt');

function token() { return sessionStorage.getItem(TOKEN_KEY) || ''; }

// The path of a box: by id where it has one, else by its alias.
function boxPath(box) {
  if (box.id) return '/api/v1/boxes/' + encodeURIComponent(box.id) + '?by=id';
  return '/api/v1/boxes/' + encodeURIComponent(box.alias);
}
function withSuffix(path, suffix) {
  const [base, query] = path.split('?');
  return base + suffix + (query ? '?' + query : '');
}

// German words for what the service refused.
function problemText(status, problem) {
  const type = problem && problem.type ? problem.type.replace('urn:kelvousbd:problem:', '') : '';
  const known = {
    'box-not-found': 'Die Box ist nicht (mehr) angeschlossen.',
    'ambiguous-alias': 'Mehrere Boxen tragen diesen Alias. Bitte vergeben Sie eindeutige Aliasnamen.',
    'resetting': 'Die Box wird gerade zurückgesetzt (RESET läuft noch).',
    'box-gone': 'Die Box ist nicht mehr angeschlossen.',
    'state-unreadable': 'Der Zustand der Box konnte nicht gelesen werden. Bitte USB-Verbindung prüfen.',
    'alias-rejected': 'Der Alias ist zu lang (höchstens 20 Zeichen) oder enthält Zeichen, die die Box nicht speichern kann.',
    'write-failed': 'Der Alias konnte nicht geschrieben werden. Bitte erneut versuchen.',
    'stopping': 'Der Dienst wird gerade beendet.',
    'auth-delay': 'Zu viele falsche Anmeldeversuche. Bitte kurz warten.',
    'unauthorized': 'Der Zugangsschlüssel fehlt oder ist falsch.',
  };
  return known[type] || 'Fehler ' + status + (problem && problem.title ? ': ' + problem.title : '') + '.';
}

function say(text) { $('message').textContent = text; }
function announce(text) { $('announce').textContent = text; }

// One request to the API; resolves to the parsed answer, or throws with a German message.
async function api(method, path, body) {
  const headers = { Accept: 'application/json' };
  if (token()) headers.Authorization = 'Bearer ' + token();
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  let response;
  try {
    response = await fetch(path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body),
      credentials: 'same-origin', cache: 'no-store' });
  } catch (e) {
    throw new Error('Der Dienst ist nicht erreichbar.');
  }
  const text = await response.text();
  const data = text ? JSON.parse(text) : null;
  if (response.status === 401) askForToken();
  if (!response.ok) throw new Error(problemText(response.status, data));
  return data;
}

function askForToken() {
  $('token-form').hidden = false;
  $('connection').textContent = 'Anmeldung erforderlich';
}

function render(box) {
  const key = keyOf(box);
  let row = rows.get(key);
  if (!row) {
    row = $('box-template').content.firstElementChild.cloneNode(true);
    row.querySelector('button.on').addEventListener('click', () => switchBox(key, 'on'));
    row.querySelector('button.off').addEventListener('click', () => switchBox(key, 'off'));
    row.querySelector('button.reset').addEventListener('click', () => resetBox(key));
    row.querySelector('button.edit').addEventListener('click', () => openAliasForm(key));
    row.querySelector('.cancel').addEventListener('click', () => closeAliasForm(key));
    row.querySelector('.alias-form').addEventListener('submit', (event) => { event.preventDefault(); saveAlias(key); });
    rows.set(key, row);
    $('boxes').appendChild(row);
  }
  const name = nameOf(box);
  row.dataset.key = key;
  row.querySelector('.alias').textContent = box.valid ? (box.alias !== '' ? box.alias : '(ohne Alias)') : 'ungültiger Alias';
  row.querySelector('.id').textContent = box.id ? box.id : '';
  const state = row.querySelector('.state');
  state.textContent = box.connected ? stateWord(box.state) : 'getrennt';
  state.className = 'state ' + box.state;
  row.classList.toggle('gone', !box.connected);
  row.setAttribute('aria-label', name + ': ' + state.textContent);
  row.querySelector('button.on').setAttribute('aria-label', 'EIN: ' + name);
  row.querySelector('button.off').setAttribute('aria-label', 'AUS: ' + name);
  row.querySelector('button.edit').setAttribute('aria-label', 'Alias ändern: ' + name);
  row.querySelector('.alias-form label').firstChild.textContent = 'Neuer Alias für ' + name + ' ';
  if (box.resetting && !countdowns.has(key)) startCountdown(key);
  if (!box.resetting && countdowns.has(key)) stopCountdown(key);
  if (!countdowns.has(key)) row.querySelector('button.reset').setAttribute('aria-label', 'RESET: ' + name);
}

function remove(key) {
  const row = rows.get(key);
  if (row) row.remove();
  rows.delete(key);
  boxes.delete(key);
  stopCountdown(key);
}

function showEmpty() { $('empty').hidden = boxes.size !== 0; }

function takeList(list) {
  const seen = new Set(list.map(keyOf));
  for (const key of [...boxes.keys()]) if (!seen.has(key)) remove(key);
  for (const box of list) { boxes.set(keyOf(box), box); render(box); }
  showEmpty();
}

function takeBox(box, news) {
  const key = keyOf(box);
  const before = boxes.get(key);
  boxes.set(key, box);
  render(box);
  showEmpty();
  if (news && (!before || before.state !== box.state)) announce(nameOf(box) + ': ' + stateWord(box.state));
}

// The window's countdown on the button: 5, 4, 3, 2, 1, then "RESET".
function startCountdown(key) {
  const row = rows.get(key);
  if (!row) return;
  const button = row.querySelector('button.reset');
  let left = RESET_SECONDS;
  const show = () => {
    button.textContent = String(left);
    button.setAttribute('aria-label', 'RESET läuft, noch ' + left + ' Sekunden');
  };
  show();
  button.disabled = true;
  const timer = setInterval(() => {
    left -= 1;
    if (left <= 0) { stopCountdown(key); return; }
    show();
  }, 1000);
  countdowns.set(key, timer);
}

function stopCountdown(key) {
  const timer = countdowns.get(key);
  if (timer !== undefined) clearInterval(timer);
  countdowns.delete(key);
  const row = rows.get(key);
  if (!row) return;
  const button = row.querySelector('button.reset');
  button.textContent = 'RESET';
  button.disabled = false;
  const box = boxes.get(key);
  if (box) button.setAttribute('aria-label', 'RESET: ' + nameOf(box));
}

async function switchBox(key, state) {
  const box = boxes.get(key);
  if (!box) return;
  say('');
  try {
    const answer = await api('PUT', withSuffix(boxPath(box), '/state'), { state });
    takeBox(Object.assign({}, boxes.get(key) || box, { state: answer.state }), true);
  } catch (e) { say(nameOf(box) + ': ' + e.message); }
}

async function resetBox(key) {
  const box = boxes.get(key);
  if (!box) return;
  say('');
  try {
    if (!countdowns.has(key)) startCountdown(key);
    const answer = await api('POST', withSuffix(boxPath(box), '/reset'));
    takeBox(answer, true);
  } catch (e) { stopCountdown(key); say(nameOf(box) + ': ' + e.message); }
}

async function switchAll(state) {
  say('');
  try {
    takeList(await api('POST', '/api/v1/all/' + state));
    announce(state === 'on' ? 'Alle Boxen EIN' : 'Alle Boxen AUS');
  } catch (e) { say(e.message); }
}

function openAliasForm(key) {
  const row = rows.get(key);
  const box = boxes.get(key);
  if (!row || !box) return;
  const form = row.querySelector('.alias-form');
  form.hidden = false;
  const input = form.querySelector('input');
  input.value = box.valid ? box.alias : '';
  input.focus();
  input.select();
}

function closeAliasForm(key) {
  const row = rows.get(key);
  if (!row) return;
  row.querySelector('.alias-form').hidden = true;
  row.querySelector('button.edit').focus();
}

async function saveAlias(key) {
  const row = rows.get(key);
  const box = boxes.get(key);
  if (!row || !box) return;
  const alias = row.querySelector('.alias-form input').value;
  say('');
  try {
    const answer = await api('PUT', withSuffix(boxPath(box), '/alias'), { alias });
    // A box without an id is keyed by its index, which the new alias keeps.
    takeBox(answer, false);
    announce('Alias gespeichert: ' + alias);
    closeAliasForm(keyOf(answer));
  } catch (e) { say(nameOf(box) + ': ' + e.message); }
}

async function openEvents() {
  if (events) events.close();
  events = null;
  clearTimeout(reconnectTimer);
  try {
    if (token()) await api('POST', '/api/v1/session');
  } catch (e) {
    $('connection').textContent = e.message;
    return;
  }
  events = new EventSource('/api/v1/events');
  events.addEventListener('open', () => { $('connection').textContent = 'Verbunden'; });
  events.addEventListener('boxes', (event) => takeList(JSON.parse(event.data)));
  for (const name of ['arrived', 'state', 'alias', 'reset', 'removed']) {
    events.addEventListener(name, (event) => takeBox(JSON.parse(event.data), name === 'state'));
  }
  events.addEventListener('dropped', (event) => { remove(keyOf(JSON.parse(event.data))); showEmpty(); });
  events.addEventListener('error', () => {
    $('connection').textContent = 'Verbindung unterbrochen, verbinde neu …';
    // The browser retries by itself; a stream it gave up (a refused cookie)
    // is opened again with a new session.
    if (events && events.readyState === EventSource.CLOSED) reconnectTimer = setTimeout(openEvents, 2000);
  });
}

async function start() {
  try {
    takeList(await api('GET', '/api/v1/boxes'));
    $('token-form').hidden = true;
    await openEvents();
  } catch (e) {
    say(e.message);
  }
}

$('all-on').addEventListener('click', () => switchAll('on'));
$('all-off').addEventListener('click', () => switchAll('off'));
$('token-form').addEventListener('submit', (event) => {
  event.preventDefault();
  sessionStorage.setItem(TOKEN_KEY, $('token').value.trim());
  $('token').value = '';
  say('');
  start();
});
start();
