// A document from the core (sales/document.hpp, toJson) drawn as HTML, for the screen
// and for printing (printElement). The same model is drawn as PDF by the core, so the
// sizes here follow the PDF's: header, blocks 10 px apart, the print table.
import type { ComponentChildren } from 'preact';
import './document.css';

export type Align = 'start' | 'center' | 'end';

export interface KeyValueRow {
  key: string;
  value: string;
  bold?: boolean;
}

export type DocBlock =
  | { type: 'text'; text: string; bold?: boolean; size?: number; align?: Align }
  | { type: 'rows'; rows: KeyValueRow[] }
  | { type: 'table'; head: string[]; rows: string[][]; footer?: string[][]; align?: Align[] }
  | { type: 'rule'; dashed?: boolean }
  | { type: 'qr'; text: string; size: number; px: number; modules: string[] }
  | { type: 'barcode'; text: string; bars: string };

export interface DocumentModel {
  title: string;
  subtitle: string;
  brand: string;
  lang: string;
  dir: 'rtl' | 'ltr';
  paper?: 'receipt'; // a thermal receipt: narrow, black, 12 px
  blocks: DocBlock[];
}

// The header every document starts with: the title, then "brand — subtitle".
export function DocumentHeader({ title, subtitle, brand = 'Veldo' }: { title: string; subtitle?: string; brand?: string }) {
  const line = subtitle ? (brand ? `${brand} — ${subtitle}` : subtitle) : brand;
  return (
    <header class="doc-head">
      <h1 class="doc-title">{title}</h1>
      {line ? <div class="doc-subtitle">{line}</div> : null}
    </header>
  );
}

function alignClass(align: Align | undefined): string | undefined {
  return align === 'center' ? 'is-center' : align === 'end' ? 'is-end' : undefined;
}

// The report table: head cells, body rows, optional footer rows, per-column alignment.
export function PrintTable({ head, rows, footer = [], align = [] }: { head: string[]; rows: string[][]; footer?: string[][]; align?: Align[] }) {
  const width = Math.max(head.length, align.length, ...rows.map((r) => r.length), ...footer.map((r) => r.length));
  const cells = (row: string[], Cell: 'th' | 'td') =>
    Array.from({ length: width }, (_, i) => (
      <Cell key={i} class={alignClass(align[i])}>
        {row[i] ?? ''}
      </Cell>
    ));
  return (
    <table class="print-table">
      {head.length > 0 ? (
        <thead>
          <tr>{cells(head, 'th')}</tr>
        </thead>
      ) : null}
      <tbody>
        {rows.map((r, i) => (
          <tr key={i}>{cells(r, 'td')}</tr>
        ))}
      </tbody>
      {footer.length > 0 ? (
        <tfoot>
          {footer.map((r, i) => (
            <tr key={i}>{cells(r, 'td')}</tr>
          ))}
        </tfoot>
      ) : null}
    </table>
  );
}

// The dark modules as one path: a rectangle per run of dark modules in a row, inside a
// quiet zone of four modules.
export function qrPath(modules: string[]): string {
  let d = '';
  modules.forEach((row, y) => {
    for (let x = 0; x < row.length; ) {
      if (row[x] !== '1') {
        x += 1;
        continue;
      }
      let end = x;
      while (end < row.length && row[end] === '1') end += 1;
      d += `M${x + 4} ${y + 4}h${end - x}v1h${x - end}z`;
      x = end;
    }
  });
  return d;
}

// The bars as [start, width] in modules, after a quiet zone of ten modules.
export function barRuns(bars: string): [number, number][] {
  const runs: [number, number][] = [];
  for (let i = 0; i < bars.length; ) {
    if (bars[i] !== '1') {
      i += 1;
      continue;
    }
    let end = i;
    while (end < bars.length && bars[end] === '1') end += 1;
    runs.push([i + 10, end - i]);
    i = end;
  }
  return runs;
}

const BAR_MODULE_PX = 2;
const BAR_HEIGHT = 50;

function blockView(b: DocBlock): ComponentChildren {
  switch (b.type) {
    case 'text':
      return (
        <p class={['doc-text', alignClass(b.align), b.bold ? 'is-bold' : undefined].filter(Boolean).join(' ')} style={{ fontSize: `${b.size ?? 13}px` }}>
          {b.text}
        </p>
      );
    case 'rows':
      return (
        <table class="doc-rows">
          <tbody>
            {b.rows.map((r, i) => (
              <tr key={i} class={r.bold ? 'is-bold' : undefined}>
                <th>{r.key}</th>
                <td>{r.value}</td>
              </tr>
            ))}
          </tbody>
        </table>
      );
    case 'table':
      return <PrintTable head={b.head} rows={b.rows} footer={b.footer} align={b.align} />;
    case 'rule':
      return <hr class={b.dashed ? 'doc-rule is-dashed' : 'doc-rule'} />;
    case 'qr': {
      const side = b.size + 8;
      return (
        <div class="doc-qr">
          <svg viewBox={`0 0 ${side} ${side}`} width={b.px} height={b.px} shape-rendering="crispEdges" role="img" aria-label={b.text}>
            <rect width={side} height={side} fill="#fff" />
            <path d={qrPath(b.modules)} fill="#000" />
          </svg>
        </div>
      );
    }
    case 'barcode': {
      const width = b.bars.length + 20;
      return (
        <div class="doc-barcode">
          <svg viewBox={`0 0 ${width} ${BAR_HEIGHT}`} width={width * BAR_MODULE_PX} height={BAR_HEIGHT} preserveAspectRatio="none" shape-rendering="crispEdges" role="img" aria-label={b.text}>
            <rect width={width} height={BAR_HEIGHT} fill="#fff" />
            {barRuns(b.bars).map(([x, w]) => (
              <rect key={x} x={x} width={w} height={BAR_HEIGHT} fill="#000" />
            ))}
          </svg>
          <div class="doc-barcode-text" dir="ltr">
            {b.text}
          </div>
        </div>
      );
    }
    default:
      return null;
  }
}

// The whole document, as paper: white, black text, in the document's own direction.
// `invoice` sets invoices and receipts a little smaller in print. A document without
// title, subtitle and brand (a receipt) has no header.
export function DocumentView({ doc, invoice = false, class: extra }: { doc: DocumentModel; invoice?: boolean; class?: string }) {
  const receipt = doc.paper === 'receipt';
  const classes = ['doc', invoice ? 'doc-invoice' : undefined, receipt ? 'doc-receipt' : undefined, extra].filter(Boolean).join(' ');
  const header = Boolean(doc.title || doc.subtitle || doc.brand);
  return (
    <article class={classes} dir={doc.dir} lang={doc.lang}>
      {header ? <DocumentHeader title={doc.title} subtitle={doc.subtitle} brand={doc.brand} /> : null}
      {doc.blocks.map((b, i) => (
        <div class="doc-block" key={i}>
          {blockView(b)}
        </div>
      ))}
    </article>
  );
}
