// The printable member card (at most 320 px wide): name, a QR code of the customer number
// (none without a number, or when the core cannot make one), the number, tier, points and
// the total bought.
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { printElement } from '../../web/src/print';
import './club.css';

export interface MemberCardProps {
  name: string;
  number: string; // the customer number in ASCII digits, for the QR code; empty when none
  customerNo: string; // the same as shown
  tierText: string;
  pointsText: string;
  totalText: string;
  onClose: () => void;
}

export const QR_PX = 140;

export function MemberCard({ name, number, customerNo, tierText, pointsText, totalText, onClose }: MemberCardProps) {
  const { msg } = useApp();
  const box = useRef<HTMLDivElement>(null);
  const [qr, setQr] = useState<{ path: string; size: number } | null>(null);

  useEffect(() => {
    setQr(null);
    if (!number) return;
    void call<{ path: string; size: number }>('club.qr', { text: number }).then((r) => {
      if (r.ok && r.path) setQr({ path: r.path, size: r.size });
    });
  }, [number]);

  return (
    <div class="club-card-wrap">
      <div class="club-member-card" ref={box} data-part="member-card">
        <div class="club-member-title">{msg('club.cardTitle')}</div>
        <div class="club-member-name">{name}</div>
        {qr && (
          <svg class="club-qr" width={QR_PX} height={QR_PX} viewBox={`0 0 ${qr.size} ${qr.size}`} shape-rendering="crispEdges">
            <rect width={qr.size} height={qr.size} fill="#fff" />
            <path d={qr.path} fill="#000" />
          </svg>
        )}
        <div class="club-member-line">
          {customerNo && <span class="ltr">#{customerNo}</span>}
          {customerNo && ' • '}
          {tierText} • {pointsText} {msg('club.points')}
        </div>
        <div class="club-member-line">{msg('club.totalBought')}: <b>{totalText}</b></div>
      </div>
      <div class="club-row no-print">
        <button type="button" class="btn btn-primary" onClick={() => printElement(box.current)}>{msg('common.print')}</button>
        <button type="button" class="btn" onClick={onClose}>{msg('common.close')}</button>
      </div>
    </div>
  );
}
