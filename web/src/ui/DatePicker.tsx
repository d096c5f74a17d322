// A date field: a text field typed in the language's calendar plus a calendar button that
// opens one Jalali month to pick from. The field keeps what the user sees; forms turn it
// into the stored Jalali date through the core.
import type { JSX } from 'preact';
import { createPortal } from 'preact/compat';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useApp } from '../app/context';
import { msg } from '../app/i18n';
import {
  fieldDate,
  fieldDigits,
  monthGrid,
  openingMonth,
  pickedText,
  stepMonth,
  type JalaliDate,
  type JalaliMonth,
} from '../format/monthGrid';
import { Icon } from './icons';
import { placePopover, POPOVER_WIDTH } from './placement';
import { loadToday, type Today } from './today';
import './ui.css';

type InputProps = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'onInput' | 'type' | 'placeholder'>;

export interface DatePickerProps extends InputProps {
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
}

const sameDay = (a: JalaliDate | null, b: JalaliDate | null) =>
  !!a && !!b && a.year === b.year && a.month === b.month && a.day === b.day;

export function DatePicker({ value, onChange, placeholder, class: className, disabled, ...rest }: DatePickerProps) {
  const { lang } = useApp();
  const wrap = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const [today, setToday] = useState<Today | null>(null);
  const [month, setMonth] = useState<JalaliMonth | null>(null); // null while closed

  useEffect(() => {
    let live = true;
    void loadToday().then((t) => live && setToday(t));
    return () => {
      live = false;
    };
  }, []);

  const open = async () => {
    const t = today ?? (await loadToday());
    if (!t) return;
    setToday(t);
    setMonth(openingMonth(value ?? '', lang, t.jalali));
  };
  // Closing by key or by a choice hands the focus back to the calendar button; a press
  // elsewhere leaves it where the user put it.
  const close = (refocus = false) => {
    setMonth(null);
    if (refocus) button.current?.focus();
  };
  const pick = (day: JalaliDate) => {
    onChange(pickedText(day, lang));
    close(true);
  };

  return (
    <div ref={wrap} class={`date-field ${className ?? ''}`}>
      <input
        {...rest}
        type="text"
        class="field date-input"
        dir="ltr"
        autoComplete="off"
        disabled={disabled}
        value={fieldDigits(value ?? '', lang)}
        placeholder={fieldDigits(placeholder ?? today?.text ?? '', lang)}
        onInput={(ev) => {
          // A typed digit is shown in the language's digits at once, the caret kept in
          // place (each digit is one character in either script).
          const el = ev.currentTarget;
          const shown = fieldDigits(el.value, lang);
          if (shown !== el.value) {
            const at = el.selectionStart;
            el.value = shown;
            if (at !== null) el.setSelectionRange(at, at);
          }
          onChange(shown);
        }}
      />
      <button
        ref={button}
        type="button"
        class="date-button"
        disabled={disabled}
        aria-label={msg('datePicker.open')}
        title={msg('datePicker.open')}
        aria-expanded={month !== null}
        onClick={() => (month ? close() : void open())}
      >
        <Icon name="calendar" size={18} />
      </button>
      {month && today && (
        <MonthPopover
          anchor={wrap}
          month={month}
          setMonth={setMonth}
          selected={fieldDate(value ?? '', lang)}
          today={today.jalali}
          onPick={pick}
          onClose={close}
        />
      )}
    </div>
  );
}

interface PopoverProps {
  anchor: { current: HTMLDivElement | null };
  month: JalaliMonth;
  setMonth: (m: JalaliMonth) => void;
  selected: JalaliDate | null;
  today: JalaliDate;
  onPick: (day: JalaliDate) => void;
  onClose: (refocus?: boolean) => void;
}

function MonthPopover({ anchor, month, setMonth, selected, today, onPick, onClose }: PopoverProps) {
  const { lang } = useApp();
  const rtl = lang !== 'en';
  const box = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ top: number; left: number } | null>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  // Placed against the field now and whenever the window is resized or anything scrolls.
  useLayoutEffect(() => {
    const place = () => {
      const field = anchor.current?.getBoundingClientRect();
      const el = box.current;
      if (!field || !el) return;
      setPos(placePopover(field, el.offsetHeight, { width: window.innerWidth, height: window.innerHeight }, rtl));
    };
    place();
    window.addEventListener('resize', place);
    window.addEventListener('scroll', place, true);
    return () => {
      window.removeEventListener('resize', place);
      window.removeEventListener('scroll', place, true);
    };
  }, [month, rtl]);

  // Escape and a press outside the field and the popover close it. Listening on the window
  // in the capture phase lets the picker take Escape before a surrounding sheet does.
  useEffect(() => {
    const onKey = (ev: KeyboardEvent) => {
      if (ev.key !== 'Escape') return;
      ev.preventDefault();
      ev.stopPropagation();
      closeRef.current(true);
    };
    const onPress = (ev: PointerEvent) => {
      const target = ev.target as Node | null;
      if (target && (box.current?.contains(target) || anchor.current?.contains(target))) return;
      closeRef.current();
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('pointerdown', onPress, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('pointerdown', onPress, true);
    };
  }, []);

  // Once placed (and so visible), the chosen day, else today, else the first day takes the
  // focus so the month can be walked with the keyboard.
  const placed = pos !== null;
  useEffect(() => {
    if (!placed) return;
    const el = box.current;
    const target = ['.is-selected', '.is-today', '.date-day'].map((sel) => el?.querySelector<HTMLElement>(sel)).find(Boolean);
    target?.focus();
  }, [placed]);

  const grid = monthGrid(month.year, month.month, lang);
  const cells: (number | null)[] = [];
  if (grid) {
    for (let i = 0; i < grid.firstColumn; i++) cells.push(null);
    for (let d = 1; d <= grid.days; d++) cells.push(d);
    while (cells.length < grid.weeks * 7) cells.push(null);
  }

  // Drawn in the body so no scrolling or transformed container clips it; its position is
  // in window coordinates from the field's box, hence physical top/left.
  return createPortal(
    <div
      ref={box}
      class="date-popover"
      role="dialog"
      dir={rtl ? 'rtl' : 'ltr'}
      style={{
        width: `${POPOVER_WIDTH}px`,
        top: `${pos?.top ?? 0}px`,
        left: `${pos?.left ?? 0}px`,
        visibility: pos ? 'visible' : 'hidden',
      }}
    >
      <div class="date-head">
        <button type="button" class="date-step" aria-label={msg('datePicker.prevMonth')} onClick={() => setMonth(stepMonth(month, -1))}>
          {rtl ? '›' : '‹'}
        </button>
        <span class="date-title" dir="auto">{grid?.header ?? ''}</span>
        <button type="button" class="date-step" aria-label={msg('datePicker.nextMonth')} onClick={() => setMonth(stepMonth(month, 1))}>
          {rtl ? '‹' : '›'}
        </button>
      </div>
      <div class="date-grid">
        {grid?.heads.map((h) => (
          <span key={h} class="date-weekday">
            {h}
          </span>
        ))}
        {cells.map((d, i) => {
          if (d === null || !grid) return <span key={`b${i}`} class="date-blank" />;
          const day = { year: month.year, month: month.month, day: d };
          const classes = ['date-day', sameDay(day, selected) ? 'is-selected' : '', sameDay(day, today) ? 'is-today' : '']
            .filter(Boolean)
            .join(' ');
          return (
            <button key={d} type="button" class={classes} onClick={() => onPick(day)}>
              {grid.dayLabels[d - 1]}
            </button>
          );
        })}
      </div>
      <div class="date-foot">
        <button type="button" class="btn date-today" onClick={() => onPick(today)}>
          {msg('datePicker.today')}
        </button>
      </div>
    </div>,
    document.body,
  );
}
