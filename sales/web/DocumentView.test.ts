import { h, type VNode } from 'preact';
import { describe, expect, it } from 'vitest';
import { barRuns, DocumentView, qrPath, type DocumentModel } from './DocumentView';

// The tree as markup, function components expanded (they use no hooks), without a DOM.
function markup(node: unknown): string {
  if (node === null || node === undefined || typeof node === 'boolean') return '';
  if (typeof node === 'string' || typeof node === 'number') return String(node);
  if (Array.isArray(node)) return node.map(markup).join('');
  const v = node as VNode<Record<string, unknown>>;
  if (typeof v.type === 'function') return markup((v.type as (p: unknown) => unknown)(v.props));
  const { children, ...attrs } = v.props;
  const shown = Object.entries(attrs)
    .filter(([k, val]) => val !== undefined && k !== 'key' && typeof val !== 'object')
    .map(([k, val]) => ` ${k}="${String(val)}"`)
    .join('');
  return `<${String(v.type)}${shown}>${markup(children)}</${String(v.type)}>`;
}

const doc: DocumentModel = {
  title: 'فاکتور فروش',
  subtitle: 'شماره ۱۲',
  brand: 'Veldo',
  lang: 'fa',
  dir: 'rtl',
  blocks: [
    { type: 'text', text: 'سپاس', bold: true, size: 15, align: 'center' },
    { type: 'rows', rows: [{ key: 'جمع', value: '۱۲۰', bold: true }] },
    { type: 'table', head: ['نام', 'مبلغ'], rows: [['چای', '۵۰'], ['قند']], footer: [['جمع', '۵۰']], align: ['start', 'end'] },
    { type: 'rule' },
    { type: 'qr', text: 'q', size: 2, px: 100, modules: ['11', '01'] },
    { type: 'barcode', text: 'A', bars: '1011' },
  ],
};

describe('DocumentView', () => {
  it('draws the header, the blocks and the print table in the document direction', () => {
    const html = markup(h(DocumentView, { doc, invoice: true }));
    expect(html).toMatch(/^<article class="doc doc-invoice" dir="rtl" lang="fa">/);
    expect(html).toContain('<h1 class="doc-title">فاکتور فروش</h1><div class="doc-subtitle">Veldo — شماره ۱۲</div>');
    expect(html).toContain('<p class="doc-text is-center is-bold">سپاس</p>');
    expect(html).toContain('<tr class="is-bold"><th>جمع</th><td>۱۲۰</td></tr>');
    // Head in th cells, short rows filled with empty cells, the column alignment kept, footer apart.
    expect(html).toContain('<thead><tr><th>نام</th><th class="is-end">مبلغ</th></tr></thead>');
    expect(html).toContain('<tr><td>قند</td><td class="is-end"></td></tr>');
    expect(html).toContain('<tfoot><tr><td>جمع</td><td class="is-end">۵۰</td></tr></tfoot>');
    expect(html).toContain('<hr class="doc-rule">');
    expect(html).toContain('<path d="M4 4h2v1h-2zM5 5h1v1h-1z" fill="#000">');
    expect(html).toContain('<div class="doc-barcode-text" dir="ltr">A</div>');
    expect(html.match(/class="doc-block"/g)).toHaveLength(6);
  });

  it('leaves the subtitle line to the brand alone when there is no subtitle', () => {
    const html = markup(h(DocumentView, { doc: { ...doc, subtitle: '', blocks: [] } }));
    expect(html).toContain('<div class="doc-subtitle">Veldo</div>');
    expect(html).toMatch(/^<article class="doc" /);
  });

  it('turns modules and bars into runs', () => {
    expect(qrPath(['0110', '1001'])).toBe('M5 4h2v1h-2zM4 5h1v1h-1zM7 5h1v1h-1z');
    expect(barRuns('1101110')).toEqual([
      [10, 2],
      [13, 3],
    ]);
  });
});
