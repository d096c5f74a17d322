// The release on offer as the core tells it (update.state), shared by the banner and the
// critical-update window, and the install action both use. The state is read once per
// page and again on the core's "update" event; the page asks for a fresh check when the
// network comes back.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { onCoreEvent } from '../../../web/src/events';
import { checkSelfUpdate, copyText, installSelfUpdate, isDesktop, openExternal, type UpdateHandle } from '../../../web/src/host';
import { msg } from '../../../web/src/app/i18n';
import { toast } from '../../../web/src/ui/toast';

export interface ReleaseOffer {
  version: string;
  critical: boolean; // after the core's age rule for cached critical flags
  url?: string;
  notes: string; // in the current language
  versionText: string;
  currentText: string;
}

interface ReleaseView {
  offer: ReleaseOffer | null;
  percentTexts: string[]; // 0..100 in the language's digits
}

let view: ReleaseView = { offer: null, percentTexts: [] };
const listeners = new Set<(v: ReleaseView) => void>();
let started = false;
let readSeq = 0;

function publish(next: ReleaseView) {
  view = next;
  for (const fn of listeners) fn(view);
}

// Only the newest read counts, so a slow answer never undoes a newer one.
function refresh() {
  const seq = ++readSeq;
  void call<{ offer: ReleaseOffer | null; percentTexts?: string[] }>('update.state').then((r) => {
    if (!r.ok || seq !== readSeq) return;
    publish({ offer: r.offer ?? null, percentTexts: r.percentTexts ?? [] });
  });
}

function start() {
  if (started) return;
  started = true;
  onCoreEvent('update', refresh);
  window.addEventListener('online', () => void call('update.check'));
  refresh();
}

export function useRelease(): ReleaseView {
  const [current, setCurrent] = useState<ReleaseView>(view);
  useEffect(() => {
    listeners.add(setCurrent);
    start();
    setCurrent(view);
    return () => {
      listeners.delete(setCurrent);
    };
  }, []);
  return current;
}

// "Later": this version is not offered again.
export async function dismissRelease(version: string) {
  const r = await call('update.dismiss', { version });
  if (r.ok) refresh();
}

// Whether the offer takes the blocking window rather than the banner.
export function isBlocking(offer: ReleaseOffer | null, desktop: boolean): boolean {
  return offer !== null && offer.critical && desktop;
}

// What the install button is: the updater's package, the manual download, no link at all,
// or (in a browser) a reload that fetches the new page.
export type ReleaseAction = 'install' | 'download' | 'noUrl' | 'refresh';
export function releaseAction(o: { desktop: boolean; hasPackage: boolean; hasUrl: boolean; installFailed: boolean }): ReleaseAction {
  if (!o.desktop) return 'refresh';
  if (o.hasPackage && !o.installFailed) return 'install';
  return o.hasUrl ? 'download' : 'noUrl';
}

// The percentage in the language's digits (from the core's list).
export function percentText(percentTexts: string[], percent: number): string {
  const n = Math.min(100, Math.max(0, Math.round(percent)));
  return percentTexts[n] ?? String(n);
}

export interface Installer {
  action: ReleaseAction;
  percent: number | null; // while installing
  failed: boolean;
  notice: string; // the last message of the download path, for windows that cover the toasts
  run: () => void;
}

// The install action of an offer. On the desktop the updater is asked for a package when
// the offer appears; pressing the button installs it (the program relaunches) or, without
// a package, asks the updater once more and else opens the release's address (copying it
// when no browser opens).
export function useInstaller(offer: ReleaseOffer | null): Installer {
  const desktop = isDesktop();
  const [handle, setHandle] = useState<UpdateHandle | null>(null);
  const [percent, setPercent] = useState<number | null>(null);
  const [failed, setFailed] = useState(false);
  const [notice, setNotice] = useState('');
  const busy = useRef(false); // a press is being handled (asking the updater can take a while)
  const version = offer?.version;

  useEffect(() => {
    setHandle(null);
    setFailed(false);
    setNotice('');
    if (!version || !desktop) return;
    let live = true;
    void checkSelfUpdate().then((h) => {
      if (live) setHandle(h);
    });
    return () => {
      live = false;
    };
  }, [version, desktop]);

  const say = (text: string, kind: 'success' | 'error') => {
    setNotice(text);
    toast(text, kind);
  };

  const openDownload = async (url: string | undefined) => {
    if (!url) return say(msg('update.noUrl'), 'error');
    if (await openExternal(url)) return;
    if (await copyText(url)) say(msg('update.linkCopied'), 'success');
    else say(msg('update.noUrl'), 'error');
  };

  const installPackage = async (h: UpdateHandle) => {
    setPercent(0);
    try {
      await installSelfUpdate(h, setPercent);
      // The program relaunches from here.
    } catch {
      setPercent(null);
      setFailed(true);
      toast(msg('update.failed'), 'error');
    }
  };

  const run = useCallback(() => {
    if (!offer || percent !== null || busy.current) return;
    if (!desktop) {
      location.reload();
      return;
    }
    busy.current = true;
    void (async () => {
      if (handle && !failed) return installPackage(handle);
      if (!failed) {
        const h = await checkSelfUpdate();
        if (h) {
          setHandle(h);
          return installPackage(h);
        }
      }
      return openDownload(offer.url);
    })().finally(() => {
      busy.current = false;
    });
  }, [offer, percent, desktop, handle, failed]);

  const action = releaseAction({ desktop, hasPackage: handle !== null, hasUrl: Boolean(offer?.url), installFailed: failed });
  return { action, percent, failed, notice, run };
}
